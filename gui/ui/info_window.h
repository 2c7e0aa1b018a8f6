#pragma once
struct MainUi;

// The hidden, modal information window with its Close button.
void build_info_window(MainUi& ui);

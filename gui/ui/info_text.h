#pragma once
#include <string>
#include <vector>

struct AppState;

// The pieces of the information text, in order.
const std::vector<std::string>& info_text_pieces();

// Appends the pieces to app's buffer and shows it in the information window.
void fill_info_text(AppState& app);

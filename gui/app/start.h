#pragma once
// Brings the window's records up in their order: `ui`, `media`, `app`,
// then the information text. main and the window's tests share it.
void start_up();

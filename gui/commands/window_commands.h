#pragma once
// The window's long-running commands behind its toggles and buttons.
void record();
void batch_process();

#pragma once

void show_record_time(double seconds);
void show_immobility_time(int seconds);

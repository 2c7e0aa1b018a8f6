#include "ui/chooser.h"

#include <FL/Fl_File_Chooser.H>

FileChooser choose_file = fl_file_chooser;

// The desktop program's entry: the framework runs the application object.
#include "framework/cwinapp.h"

int main(int argc, char** argv) { return afx_main(argc, argv); }

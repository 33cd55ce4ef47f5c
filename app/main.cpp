#include "app/Program.h"

int main(int argc, char** argv) { talvor::RunProgram(argc, argv); }

// The entry point shared by both editions of the main program: each
// program's own main() sets its edition and calls it.
#pragma once

// Creates the application and the main window and runs the event loop;
// returns the loop's exit code, or 1 when the program could not start (its
// device database is missing) or, run without window, Python API or script,
// could not load the project it was given.
int RunMainProgram(int argc, char** argv);

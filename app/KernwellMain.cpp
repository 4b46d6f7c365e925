// Kernwell, the core-insertion edition of the main program.

#include "app/MainProgram.h"

#include "common/AppEdition.h"

int main(int argc, char** argv)
{
    AppEdition::Set(AppEdition::Kernwell);
    return RunMainProgram(argc, argv);
}

// Drune Client, the client edition of the main program.

#include "app/MainProgram.h"

#include "common/AppEdition.h"

int main(int argc, char** argv)
{
    AppEdition::Set(AppEdition::DruneClient);
    return RunMainProgram(argc, argv);
}

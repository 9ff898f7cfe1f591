/*
 * Program entry point: passes the arguments on and returns the application's result as exit
 * status.
 */
#include "app/shell/TessarinStudioApp.h"

int main(int argc, char **argv)
{
    return tsn::TessarinStudioApp::main(argc, argv);
}

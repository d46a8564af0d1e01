// The program's entry point: registers the application factory and hands
// control to the toolkit.
#include "app/TolvaneApp.h"

#include <wx/init.h>

namespace {

const wxAppInitializer g_tolvaneAppInitializer(CreateTolvaneApp);

} // namespace

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}

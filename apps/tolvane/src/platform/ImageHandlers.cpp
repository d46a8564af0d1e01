/*
 * Guards wxInitAllImageHandlers with std::call_once, so repeated calls do not register again.
 */
#include "platform/ImageHandlers.h"

#include <wx/image.h>

#include <mutex>

void InitImageHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] { wxInitAllImageHandlers(); });
}

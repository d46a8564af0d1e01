/*
 * Rethrows the exception being handled so that its type can pick the text, which lets one function
 * serve many catch blocks.
 */
#include "controller/ExceptionText.h"

#include "tl/core/Exception.h"

#include <wx/intl.h>

#include <exception>
#include <new>
#include <stdexcept>

std::string CurrentExceptionText()
{
    try {
        throw;
    } catch (const std::length_error& e) {
        // Both memory cases derive from std::exception, so they must stand before its handler or
        // the prefix would be lost.
        return wxGetTranslation("Memory Allocation Error: ").utf8_string() + e.what();
    } catch (const std::bad_alloc& e) {
        return wxGetTranslation("Memory Allocation Error: ").utf8_string() + e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (const tl::Exception& e) {
        return e.message;
    } catch (...) {
        return wxGetTranslation("The operation failed with an unknown error.").utf8_string();
    }
}

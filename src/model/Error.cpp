#include "model/Error.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace quillory {

std::string FailureMessage(std::string_view doing) {
    try {
        throw;
    } catch (const Error& e) {
        return e.what();
    } catch (const std::bad_alloc&) {
        return "Not Enough Memory to " + std::string(doing);
    } catch (const std::length_error&) {
        // A size beyond what a string or vector can hold: memory by another name.
        return "Not Enough Memory to " + std::string(doing);
    } catch (const std::exception& e) {
        return "Unable to " + std::string(doing) + " - " + e.what();
    } catch (...) {
        return "Unable to " + std::string(doing);
    }
}

} // namespace quillory

#pragma once
// The progress window's bar as the searches see it: they read its value on
// entry, set it per piece type, and call keepAlive() now and then inside a
// long piece type so that the window can repaint on the one UI thread. A
// window with a Cancel button ends the run by SearchCancelled from there.
#include <exception>

namespace kerfwise {

// Thrown out of setValue or keepAlive when the user cancelled the run.
class SearchCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "search cancelled"; }
};

class SearchProgress {
public:
    virtual ~SearchProgress() = default;
    virtual int value() const = 0;
    virtual void setValue(int value) = 0;
    virtual void keepAlive() {}
};

} // namespace kerfwise

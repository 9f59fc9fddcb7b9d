// Ownership of one system resource (a file descriptor, a kernel handle): released exactly once,
// when its owner goes away or is given another, so that no path out of a file operation or the
// runner (return or exception) leaks one.
#pragma once

#include <utility>

// Traits says what the resource is:
//   using Type = ...;                  the value that names it
//   static Type Empty();               the value of none
//   static bool Valid(Type value);     whether a value names one (a system may answer a failure
//                                      with more than one value)
//   static bool Close(Type value);     releases one, true when the system took it
template <class Traits>
class TUniqueResource {
public:
    using Type = typename Traits::Type;

    TUniqueResource() = default;
    explicit TUniqueResource(Type value) : FValue(value) {}
    TUniqueResource(TUniqueResource &&other) noexcept : FValue(other.Release()) {}
    TUniqueResource &operator=(TUniqueResource &&other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    TUniqueResource(const TUniqueResource &) = delete;
    TUniqueResource &operator=(const TUniqueResource &) = delete;
    ~TUniqueResource() { Reset(); }

    Type Get() const { return FValue; }
    bool Valid() const { return Traits::Valid(FValue); }
    // Where a function hands the new resource back through a pointer.
    Type *Receive() {
        Reset();
        return &FValue;
    }
    // Gives up ownership without releasing.
    Type Release() { return std::exchange(FValue, Traits::Empty()); }
    // Releases now and tells whether the system took it: a delayed write error (a full network
    // disk) shows only here. The resource is gone either way.
    bool Close() {
        const Type value = Release();
        return Traits::Valid(value) && Traits::Close(value);
    }
    // Releases the resource held (if any) and takes `value` instead.
    void Reset(Type value = Traits::Empty()) {
        if (Traits::Valid(FValue))
            Traits::Close(FValue);
        FValue = value;
    }

private:
    Type FValue = Traits::Empty();
};

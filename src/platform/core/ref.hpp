#pragma once
// Weak references between scene objects and components. Scene data wires
// objects together; any of them can be destroyed while others still point at
// it, so every reference knows whether its target is alive.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sw {

// A behaviour step failed in a way the dispatcher logs and survives: the step
// stops, the game goes on.
struct StepError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct MissingReference : StepError {
    using StepError::StepError;
};

struct LifeToken {
    bool alive = true;
};

// Base of everything a Ref can point at.
class Object {
  public:
    Object() : life_(std::make_shared<LifeToken>()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->alive = false; }

    bool alive() const { return life_->alive; }
    const std::shared_ptr<LifeToken>& life() const { return life_; }

  private:
    std::shared_ptr<LifeToken> life_;
};

[[noreturn]] void throw_missing_reference(const char* field, bool was_set);

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* target) { reset(target); }  // NOLINT: implicit on purpose, like a pointer
    Ref(const Ref&) = default;
    Ref(Ref&&) noexcept = default;
    // Assigning changes the target, not the field: the field keeps its name
    // for the log.
    Ref& operator=(const Ref& o) {
        ptr_ = o.ptr_;
        life_ = o.life_;
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        ptr_ = o.ptr_;
        life_ = std::move(o.life_);
        return *this;
    }
    Ref& operator=(T* target) {
        reset(target);
        return *this;
    }

    void reset(T* target = nullptr) {
        ptr_ = target;
        life_ = target ? target->life() : nullptr;
    }

    // A moved-from reference has no token: it reads as empty.
    bool alive() const { return ptr_ && life_ && life_->alive; }
    explicit operator bool() const { return alive(); }
    // The target, or nullptr when unset or destroyed.
    T* get() const { return alive() ? ptr_ : nullptr; }

    T& operator*() const { return *checked(); }
    T* operator->() const { return checked(); }

    // Field name used in the MissingReference message (set by the loader).
    void set_field_name(const char* name) { field_ = name; }
    const char* field_name() const { return field_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  private:
    T* checked() const {
        if (!alive()) throw_missing_reference(field_, ptr_ != nullptr);
        return ptr_;
    }

    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> life_;
    const char* field_ = nullptr;
};

// Checked list access: an index outside the list stops the step, as a
// missing reference does, instead of reading past the end.
template <class V>
auto& at(V& list, long long index, const char* what) {
    if (index < 0 || static_cast<unsigned long long>(index) >= list.size())
        throw StepError(std::string(what) + " index " + std::to_string(index) +
                        " is outside the list of " + std::to_string(list.size()));
    return list[static_cast<std::size_t>(index)];
}

// Process-wide registers: set by their object on creation, replaced only when
// the registered object no longer exists.
template <class T>
void claim_register(Ref<T>& slot, T* self) {
    if (!slot.alive()) slot.reset(self);
}

}  // namespace sw

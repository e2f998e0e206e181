/*
 * Keeps the tree of scene objects and tells the world when a change matters to it. Parents own
 * their children, and each child points back up with a plain pointer that the activity check and
 * the paths follow. set_active and set_parent compare activity before and after the change and
 * call the world only when it flips. Objects without a world, or not yet created, change without
 * those calls.
 */
#include "platform/core/scene_object.hpp"

#include <algorithm>

#include "platform/core/world.hpp"

namespace sw {

[[noreturn]] void throw_missing_reference(const char* field, bool was_set) {
    // Gives "reference 'door' is not set" for a field named door, and "reference is not set" when
    // there is no name.
    std::string name = field ? std::string("'") + field + "'" : std::string("reference");
    if (field) name = "reference " + name;
    throw MissingReference(name + (was_set ? " points to a destroyed object" : " is not set"));
}

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children and components go first, while this object is still whole.
    children_.clear();
    components_.clear();
}

bool SceneObject::active_in_hierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_self_) return false;
    return true;
}

void SceneObject::set_active(bool active) {
    if (active == active_self_) return;
    // Activity depends on the ancestors too: switching on a child of an inactive parent changes
    // its own flag, but both checks give false and the world is not called.
    const bool was = active_in_hierarchy();
    active_self_ = active;
    if (!world_ || !created_) return;
    const bool now = active_in_hierarchy();
    if (was && !now) world_->deactivate_tree(*this);
    if (!was && now) world_->activate_tree(*this);
}

SceneObject* SceneObject::find_child(std::string_view name) const {
    // Looks at direct children only; among equal names the first added wins.
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

SceneObject* SceneObject::find_path(std::string_view path) const {
    const SceneObject* at = this;
    // "../a//b" goes up to the parent, down to a, past the empty part and down to b. A leading
    // slash is skipped the same way, so the path still starts at this object, and an empty path
    // returns the object itself.
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at->parent_;
        } else {
            at = at->find_child(part);
        }
        // Also reached by ".." on an object that has no parent.
        if (!at) return nullptr;
    }
    return const_cast<SceneObject*>(at);
}

SceneObject& SceneObject::add_child(std::unique_ptr<SceneObject> child) {
    SceneObject& c = *child;
    c.parent_ = this;
    c.transform_.set_parent(&transform_, false);
    children_.push_back(std::move(child));
    // The whole subtree gets the world before its top object alone is queued. A child that already
    // has this world is not queued again.
    if (world_ && c.world_ != world_) {
        c.set_world_recursive(world_);
        world_->creation_queue_.emplace_back(&c);
    }
    return c;
}

SceneObject& SceneObject::create_child(std::string name) {
    return add_child(std::make_unique<SceneObject>(std::move(name)));
}

void SceneObject::set_parent(SceneObject* parent, bool keep_world) {
    if (parent == parent_) return;
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    const bool was = active_in_hierarchy();
    std::unique_ptr<SceneObject> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](auto& c) { return c.get() == this; });
        // Ownership moves out before the slot is erased; erasing first would destroy this object
        // in the middle of its own method.
        self = std::move(*it);
        siblings.erase(it);
    } else if (world_) {
        self = world_->take_root(*this);
    }
    // With no owning pointer in hand nothing has changed yet, as for an object with neither parent
    // nor world; add_child is the way to place such an object.
    if (!self) return;
    transform_.set_parent(parent ? &parent->transform_ : nullptr, keep_world);
    parent_ = nullptr;
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(std::move(self));
    } else if (world_) {
        world_->roots_.push_back(std::move(self));
    }
    if (world_ && created_) {
        // Measured after relinking, because the walk now runs through the new parent.
        const bool now = active_in_hierarchy();
        if (was && !now) world_->deactivate_tree(*this);
        if (!was && now) world_->activate_tree(*this);
    }
}

std::string SceneObject::path() const {
    std::string out;
    for (const SceneObject* o = this; o; o = o->parent_) out = "/" + o->name_ + out;
    return out;
}

Component* SceneObject::attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Set before the component is woken below, so its steps can already reach their object.
    raw->object_ = this;
    components_.push_back(std::move(component));
    // A component added to a live object starts living at once (the others
    // are left as they are, even mid-disable or mid-destroy).
    if (world_ && created_ && active_in_hierarchy() && raw->is_behaviour())
        world_->wake_behaviour(static_cast<Behaviour&>(*raw));
    return raw;
}

Component* SceneObject::get_component(std::string_view type_name) const {
    for (auto& c : components_)
        if (c->type_name() == type_name) return c.get();
    return nullptr;
}

void SceneObject::set_world_recursive(World* world) {
    world_ = world;
    for (auto& c : children_) c->set_world_recursive(world);
}

}  // namespace sw

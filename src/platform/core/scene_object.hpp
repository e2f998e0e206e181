#pragma once
// Scene objects and their components. An object has a name, a tag, its own
// active flag, a transform, components and children; the world owns roots.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/ref.hpp"
#include "platform/core/transform.hpp"

namespace sw {

class SceneObject;
class World;
struct TypeInfo;

// Declares a component type's name; the name is what scene files and the log
// use, so it must match the class name exactly.
#define SW_COMPONENT(Name)                                 \
  public:                                                  \
    static constexpr std::string_view static_type_name() { \
        return #Name;                                      \
    }                                                      \
    std::string_view type_name() const override {          \
        return #Name;                                      \
    }                                                      \
                                                           \
  private:

class Component : public Object {
  public:
    virtual ~Component() = default;
    virtual std::string_view type_name() const = 0;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    // The world its object is in; nullptr before it is attached or when the
    // object is not in a world.
    World* world() const;
    bool is_behaviour() const { return is_behaviour_; }

  protected:
    bool is_behaviour_ = false;

  private:
    friend class SceneObject;
    SceneObject* object_ = nullptr;
};

class SceneObject : public Object {
  public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    // Own flag, and whether this and every ancestor are active.
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const;
    // Runs enable/disable steps at once for the part of the tree whose
    // hierarchy state changes.
    void set_active(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    std::size_t child_count() const { return children_.size(); }
    SceneObject* child(std::size_t i) const { return children_.at(i).get(); }
    // Direct child by exact name, or nullptr.
    SceneObject* find_child(std::string_view name) const;
    // Descendant by a relative path ("Body/Arm"), or nullptr.
    SceneObject* find_path(std::string_view path) const;
    SceneObject& add_child(std::unique_ptr<SceneObject> child);
    SceneObject& create_child(std::string name);
    // Moves this object under another parent (nullptr: becomes a root of the
    // same world). Keeps the world pose when asked.
    void set_parent(SceneObject* parent, bool keep_world = true);
    // "/Root/Child/Leaf" from the scene root.
    std::string path() const;

    template <class T>
    T* add_component() {
        auto owned = std::make_unique<T>();
        T* raw = owned.get();
        attach(std::move(owned));
        return raw;
    }
    Component* attach(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    Component* get_component(std::string_view type_name) const;
    template <class T>
    T* get_component_in_children() const;

    World* world() const { return world_; }
    bool created() const { return created_; }
    bool destroy_pending() const { return destroy_pending_; }

  private:
    friend class World;
    void set_world_recursive(World* world);

    std::string name_;
    std::string tag_ = "Untagged";
    bool active_self_ = true;
    bool created_ = false;  // creation steps have run
    bool destroy_pending_ = false;
    Transform transform_;
    SceneObject* parent_ = nullptr;
    World* world_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* SceneObject::get_component_in_children() const {
    if (auto* t = get_component<T>()) return t;
    for (auto& c : children_)
        if (auto* t = c->get_component_in_children<T>()) return t;
    return nullptr;
}

inline Transform& Component::transform() const {
    return object_->transform();
}
inline World* Component::world() const {
    return object_ ? object_->world() : nullptr;
}

}  // namespace sw

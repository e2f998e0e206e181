/*
 * Keeps a table of component types by name, builds components from it, and runs lists of bound
 * operations on components and scene objects. A type is added once with its fields and operations;
 * create() then looks it up, makes the component and applies the field initialisers. Action lists
 * reach a component through its OpInfo, while scene objects, which have no TypeInfo here, go
 * through object_op() and invoke_object_op(). Lookups by name return null when nothing matches, so
 * callers must check.
 */
#include "platform/data/registry.hpp"

#include <algorithm>

#include "platform/core/log.hpp"
#include "platform/core/world.hpp"

namespace sw {

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::none:
            return "nothing";
        case Kind::boolean:
            return "a boolean";
        case Kind::integer:
            return "an integer";
        case Kind::number:
            return "a number";
        case Kind::text:
            return "a text";
        case Kind::choice:
            return "one of its words";
        case Kind::vec2:
            return "a vector [x, y]";
        case Kind::vec3:
            return "a vector [x, y, z]";
        case Kind::color:
            return "a colour";
        case Kind::object:
            return "an object reference";
        case Kind::component:
            return "a component reference";
        case Kind::list:
            return "a list";
        case Kind::actions:
            return "an action list";
    }
    return "?";
}

void ActionList::invoke() const {
    // Copy first: a call may rebind or clear this very list.
    auto calls = calls_;
    // Both copies are taken before anything runs, so a callback added by one of the calls first
    // fires on the next invoke().
    auto callbacks = callbacks_;
    for (const BoundCall& call : calls) {
        if (SceneObject* object = call.object.get(); object && call.op) {
            invoke_object_op(*object, *call.op, call.arg);
            continue;
        }
        // Looked up at each turn, since an earlier call in this run may have removed the target;
        // the remaining calls still run.
        Component* target = call.target.get();
        if (!target || !call.op) {
            log::error("action list: call " + (call.op ? call.op->name : std::string("?")) +
                       " skipped, its target no longer exists");
            continue;
        }
        guarded_step(*target, call.op->name, [&] { call.op->invoke(*target, call.arg); });
    }
    for (auto& cb : callbacks) {
        try {
            cb();
        } catch (const std::exception& e) {
            log::error(std::string("action list callback: ") + e.what());
        } catch (...) {
            log::error("action list callback: unknown error");
        }
    }
}

const OpInfo* object_op(std::string_view name) {
    static const OpInfo set_active = [] {
        OpInfo op;
        op.name = "SetActive";
        op.arg = Kind::boolean;
        return op;
    }();
    return name == set_active.name ? &set_active : nullptr;
}

void invoke_object_op(SceneObject& object, const OpInfo& op, const OpArg& arg) {
    // Any other name does nothing, so a new object operation needs a branch here as well as an
    // entry in object_op().
    if (op.name == "SetActive") object.set_active(arg.b);
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

void TypeRegistry::add(std::unique_ptr<TypeInfo> info) {
    std::string name = info->name;
    // Adding a name again destroys the earlier TypeInfo, and pointers that find() gave out for it
    // then dangle.
    types_[name] = std::move(info);
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = types_.find(std::string(name));
    return it == types_.end() ? nullptr : it->second.get();
}

std::unique_ptr<Component> TypeRegistry::create(std::string_view name) const {
    const TypeInfo* info = find(name);
    if (!info) return nullptr;
    auto c = info->create();
    for (auto& f : info->fields)
        if (f.init) f.init(*c);
    return c;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [name, info] : types_) out.push_back(name);
    std::sort(out.begin(), out.end());
    return out;
}

TypeRegistry& types() {
    // Built on the first call, so static initialisers in other source files can register types
    // whatever their order.
    static TypeRegistry registry;
    return registry;
}

}  // namespace sw

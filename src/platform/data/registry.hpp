#pragma once
// The type registry: every component type scene data can name, with its
// typed fields and its operations. Each class lists these in one static
// `describe(TypeBuilder<Class>&)` beside it; the loader knows nothing else.
//
//   static void describe(sw::TypeBuilder<Crane>& t) {
//       t.field("speed", &Crane::speed);
//       t.field("hook", &Crane::hook);       // Ref<SceneObject>
//       t.op("Pointerup3", &Crane::Pointerup3);
//   }

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/scene_object.hpp"

namespace sw {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

enum class Kind {
    none,
    boolean,
    integer,
    number,
    text,
    choice,  // an enum, written as one of its words
    vec2,
    vec3,
    color,
    object,     // Ref<SceneObject>
    component,  // Ref<T> for a component type
    list,       // std::vector<element>
    actions,    // ActionList
};
std::string_view kind_name(Kind kind);

// An operation's single argument as bound by scene data or a script.
struct OpArg {
    Kind kind = Kind::none;
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    Ref<SceneObject> object;
    Ref<Component> component;
};

struct OpInfo {
    std::string name;
    Kind arg = Kind::none;
    std::string arg_type;  // component type name, for Kind::component
    std::function<bool(const Component*)> arg_accepts;
    std::function<void(Component&, const OpArg&)> invoke;
};

// One call of an action list: an operation on a component.
struct BoundCall {
    Ref<Component> target;
    const OpInfo* op = nullptr;
    OpArg arg;
    // Set instead of `target` for an operation of the object itself.
    Ref<SceneObject> object;
};

// Operations every scene object has, for action lists and scripts whose
// target names no component that has the operation: "SetActive" (bool).
const OpInfo* object_op(std::string_view name);
void invoke_object_op(SceneObject& object, const OpInfo& op, const OpArg& arg);

// A configured action list: invoking it calls each operation in order. Each
// call is its own step: one that fails is logged and the rest still run.
class ActionList {
  public:
    void invoke() const;
    void add(BoundCall call) { calls_.push_back(std::move(call)); }
    // A callback added by code (not scene data), e.g. a test or a widget.
    void add(std::function<void()> callback) { callbacks_.push_back(std::move(callback)); }
    void clear() {
        calls_.clear();
        callbacks_.clear();
    }
    std::size_t size() const { return calls_.size() + callbacks_.size(); }
    const std::vector<BoundCall>& calls() const { return calls_; }

  private:
    std::vector<BoundCall> calls_;
    std::vector<std::function<void()>> callbacks_;
};

// A field value on its way in (from the loader) or out (to scripts).
struct FieldValue {
    Kind kind = Kind::none;
    bool b = false;
    long long i = 0;
    double d = 0;
    std::string s;
    glm::vec2 v2{0};
    glm::vec3 v3{0};
    Color color;
    SceneObject* object = nullptr;
    Component* component = nullptr;
    std::vector<FieldValue> list;
    ActionList actions;
};

struct FieldInfo {
    std::string name;
    Kind kind = Kind::none;
    Kind element = Kind::none;                      // for lists
    std::string component_type;                     // for component refs (or list elements)
    std::vector<std::string> choices;               // the words of a choice, by enum value
    std::function<bool(const Component*)> accepts;  // component refs
    std::function<void(Component&, const FieldValue&)> set;
    std::function<FieldValue(const Component&)> get;
    std::function<void(Component&)> init;  // names references for their errors
    // Text fields: why the loader refuses a value, or empty (clip names).
    std::string (*check)(const std::string&) = nullptr;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
};

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using element = T;
};

template <class M>
constexpr Kind kind_of() {
    if constexpr (std::is_same_v<M, bool>)
        return Kind::boolean;
    else if constexpr (std::is_integral_v<M>)
        return Kind::integer;
    else if constexpr (std::is_floating_point_v<M>)
        return Kind::number;
    else if constexpr (std::is_same_v<M, std::string>)
        return Kind::text;
    else if constexpr (std::is_enum_v<M>)
        return Kind::choice;
    else if constexpr (std::is_same_v<M, glm::vec2>)
        return Kind::vec2;
    else if constexpr (std::is_same_v<M, glm::vec3>)
        return Kind::vec3;
    else if constexpr (std::is_same_v<M, Color>)
        return Kind::color;
    else if constexpr (std::is_same_v<M, ActionList>)
        return Kind::actions;
    else if constexpr (std::is_same_v<M, Ref<SceneObject>>)
        return Kind::object;
    else if constexpr (IsRef<M>::value)
        return Kind::component;
    else if constexpr (IsVector<M>::value)
        return Kind::list;
    else
        static_assert(sizeof(M) == 0, "unsupported field type");
}

template <class M>
void from_value(M& out, const FieldValue& v) {
    constexpr Kind k = kind_of<M>();
    if constexpr (k == Kind::boolean)
        out = v.b;
    else if constexpr (k == Kind::integer)
        out = static_cast<M>(v.i);
    else if constexpr (k == Kind::number)
        out = static_cast<M>(v.d);
    else if constexpr (k == Kind::text)
        out = v.s;
    else if constexpr (k == Kind::choice)
        out = static_cast<M>(v.i);
    else if constexpr (k == Kind::vec2)
        out = v.v2;
    else if constexpr (k == Kind::vec3)
        out = v.v3;
    else if constexpr (k == Kind::color)
        out = v.color;
    else if constexpr (k == Kind::actions)
        out = v.actions;
    else if constexpr (k == Kind::object) {
        const char* name = out.field_name();
        out.reset(v.object);
        out.set_field_name(name);
    } else if constexpr (k == Kind::component) {
        const char* name = out.field_name();
        out.reset(dynamic_cast<typename IsRef<M>::target*>(v.component));
        out.set_field_name(name);
    } else if constexpr (k == Kind::list) {
        out.clear();
        out.resize(v.list.size());
        for (std::size_t i = 0; i < v.list.size(); ++i) from_value(out[i], v.list[i]);
    }
}

template <class M>
FieldValue to_value(const M& in) {
    FieldValue v;
    constexpr Kind k = kind_of<M>();
    v.kind = k;
    if constexpr (k == Kind::boolean)
        v.b = in;
    else if constexpr (k == Kind::integer)
        v.i = static_cast<long long>(in);
    else if constexpr (k == Kind::number)
        v.d = static_cast<double>(in);
    else if constexpr (k == Kind::text)
        v.s = in;
    else if constexpr (k == Kind::choice)
        v.i = static_cast<long long>(in);
    else if constexpr (k == Kind::vec2)
        v.v2 = in;
    else if constexpr (k == Kind::vec3)
        v.v3 = in;
    else if constexpr (k == Kind::color)
        v.color = in;
    else if constexpr (k == Kind::actions)
        v.actions = in;
    else if constexpr (k == Kind::object)
        v.object = in.get();
    else if constexpr (k == Kind::component)
        v.component = in.get();
    else if constexpr (k == Kind::list)
        for (auto& e : in) v.list.push_back(to_value(e));
    return v;
}

template <class M>
std::string component_type_of() {
    if constexpr (kind_of<M>() == Kind::component)
        return std::string(IsRef<M>::target::static_type_name());
    else if constexpr (kind_of<M>() == Kind::list)
        return component_type_of<typename IsVector<M>::element>();
    else
        return {};
}

template <class M>
std::function<bool(const Component*)> accepts_of() {
    if constexpr (kind_of<M>() == Kind::component)
        return [](const Component* c) {
            return dynamic_cast<const typename IsRef<M>::target*>(c) != nullptr;
        };
    else if constexpr (kind_of<M>() == Kind::list)
        return accepts_of<typename IsVector<M>::element>();
    else
        return {};
}

template <class A>
constexpr Kind arg_kind_of() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>)
        return Kind::boolean;
    else if constexpr (std::is_same_v<D, int>)
        return Kind::integer;
    else if constexpr (std::is_same_v<D, float>)
        return Kind::number;
    else if constexpr (std::is_same_v<D, std::string>)
        return Kind::text;
    else if constexpr (std::is_same_v<D, SceneObject*>)
        return Kind::object;
    else if constexpr (std::is_pointer_v<D> &&
                       std::is_base_of_v<Component, std::remove_pointer_t<D>>)
        return Kind::component;
    else
        static_assert(sizeof(D) == 0, "operations take bool, int, float, text or a reference");
}

template <class A>
A arg_from(const OpArg& a) {
    using D = std::remove_cvref_t<A>;
    constexpr Kind k = arg_kind_of<A>();
    if constexpr (k == Kind::boolean)
        return a.b;
    else if constexpr (k == Kind::integer)
        return a.i;
    else if constexpr (k == Kind::number)
        return a.f;
    else if constexpr (k == Kind::text)
        return a.s;
    else if constexpr (k == Kind::object)
        return a.object.get();
    else
        return dynamic_cast<D>(a.component.get());
}

}  // namespace detail

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class C, class M>
    TypeBuilder& field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.kind = detail::kind_of<M>();
        if constexpr (detail::kind_of<M>() == Kind::list)
            f.element = detail::kind_of<typename detail::IsVector<M>::element>();
        f.component_type = detail::component_type_of<M>();
        f.accepts = detail::accepts_of<M>();
        f.set = [member](Component& c, const FieldValue& v) {
            detail::from_value(static_cast<T&>(c).*member, v);
        };
        f.get = [member](const Component& c) {
            return detail::to_value(static_cast<const T&>(c).*member);
        };
        if constexpr (detail::kind_of<M>() == Kind::object ||
                      detail::kind_of<M>() == Kind::component) {
            const char* field_name = name;  // string literal: lives for ever
            f.init = [member, field_name](Component& c) {
                (static_cast<T&>(c).*member).set_field_name(field_name);
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A value read and written through member functions, so scene data goes
    // through the same clamping and checks as code does.
    template <class C, class V, class W>
    TypeBuilder& property(const char* name, V (C::*get)() const, void (C::*set)(W)) {
        static_assert(std::is_base_of_v<C, T>);
        using Value = std::remove_cvref_t<V>;
        FieldInfo f;
        f.name = name;
        f.kind = detail::kind_of<Value>();
        static_assert(detail::kind_of<Value>() != Kind::list, "list properties are not supported");
        f.set = [set](Component& c, const FieldValue& v) {
            Value value{};
            detail::from_value(value, v);
            (static_cast<T&>(c).*set)(value);
        };
        f.get = [get](const Component& c) {
            return detail::to_value<Value>((static_cast<const T&>(c).*get)());
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // An enum member written as text: names[i] is the word of value i. The
    // loader rejects any other word.
    template <class C, class E, std::size_t N>
    TypeBuilder& choice(const char* name, E C::*member, const std::array<const char*, N>& names) {
        static_assert(std::is_base_of_v<C, T> && std::is_enum_v<E>);
        field(name, member);
        FieldInfo& f = info_.fields.back();
        f.choices.assign(names.begin(), names.end());
        f.get = [member, words = f.choices](const Component& c) {
            FieldValue v = detail::to_value(static_cast<const T&>(c).*member);
            if (v.i >= 0 && static_cast<std::size_t>(v.i) < words.size())
                v.s = words[static_cast<std::size_t>(v.i)];
            return v;
        };
        return *this;
    }

    // A list of such enum values, each written as its word.
    template <class C, class E, std::size_t N>
    TypeBuilder& choice(const char* name, std::vector<E> C::*member,
                        const std::array<const char*, N>& names) {
        static_assert(std::is_base_of_v<C, T> && std::is_enum_v<E>);
        field(name, member);
        FieldInfo& f = info_.fields.back();
        f.choices.assign(names.begin(), names.end());
        f.get = [member, words = f.choices](const Component& c) {
            FieldValue v = detail::to_value(static_cast<const T&>(c).*member);
            for (FieldValue& e : v.list)
                if (e.i >= 0 && static_cast<std::size_t>(e.i) < words.size())
                    e.s = words[static_cast<std::size_t>(e.i)];
            return v;
        };
        return *this;
    }

    // A text field whose values the loader checks: `check` returns why a
    // value is refused, or empty.
    template <class C>
    TypeBuilder& checked(const char* name, std::string C::*member,
                         std::string (*check)(const std::string&)) {
        field(name, member);
        info_.fields.back().check = check;
        return *this;
    }

    template <class C>
    TypeBuilder& op(const char* name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        OpInfo o;
        o.name = name;
        o.invoke = [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); };
        info_.ops.push_back(std::move(o));
        return *this;
    }

    template <class C, class A>
    TypeBuilder& op(const char* name, void (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        OpInfo o;
        o.name = name;
        o.arg = detail::arg_kind_of<A>();
        if constexpr (detail::arg_kind_of<A>() == Kind::component) {
            using Target = std::remove_pointer_t<std::remove_cvref_t<A>>;
            o.arg_type = std::string(Target::static_type_name());
            o.arg_accepts = [](const Component* c) {
                return dynamic_cast<const Target*>(c) != nullptr;
            };
        }
        o.invoke = [fn](Component& c, const OpArg& a) {
            (static_cast<T&>(c).*fn)(detail::arg_from<A>(a));
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }

  private:
    TypeInfo& info_;
};

class TypeRegistry {
  public:
    template <class T>
    void add() {
        auto info = std::make_unique<TypeInfo>();
        info->name = std::string(T::static_type_name());
        info->create = [] { return std::make_unique<T>(); };
        TypeBuilder<T> builder(*info);
        T::describe(builder);
        add(std::move(info));
    }
    void add(std::unique_ptr<TypeInfo> info);

    const TypeInfo* find(std::string_view name) const;
    // A new component of that type with its references named, or null.
    std::unique_ptr<Component> create(std::string_view name) const;
    std::vector<std::string> names() const;

  private:
    std::unordered_map<std::string, std::unique_ptr<TypeInfo>> types_;
};

// The process-wide registry scene files are read against.
TypeRegistry& types();

// Creates a registered component on `object` (tests and tools build scenes
// with this; their references get names as the loader's do).
template <class T>
T* add_registered(SceneObject& object) {
    auto c = types().create(T::static_type_name());
    if (!c) return object.add_component<T>();
    return static_cast<T*>(object.attach(std::move(c)));
}

}  // namespace sw

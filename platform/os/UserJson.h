#pragma once
// Reading JSON that a person wrote (a dialog script, a map document). Two
// things a plain parse takes silently are refused: nesting deeper than the
// reader allows (writing JSON back recurses once per level), and a key given
// twice in one object, where a parser keeps the last value and so a second
// "actions" list would quietly replace the first. The building is linear in
// the text: nlohmann's callback parser looks through a whole list at the end
// of each of its objects, which made a script of 300,000 actions take half a
// minute, and its ordered objects find a key by a walk over their keys.
//
// Syntax errors are nlohmann's own exceptions (parse_error, out_of_range for
// a number beyond any double), as its parse throws them.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace os {

// The shape of a user's JSON refused. `key` and `line` are set for a repeated
// key: the key as written (unescaped) and the line of its second occurrence.
struct JsonShapeError : std::runtime_error {
  enum class Kind { TooDeep, RepeatedKey };
  JsonShapeError(Kind k, std::string repeated, size_t at)
      : std::runtime_error(k == Kind::TooDeep ? "nested too deeply" : "a key is repeated"),
        kind(k),
        key(std::move(repeated)),
        line(at) {}
  Kind kind;
  std::string key;
  size_t line = 0;
};

// The line (from 1) of the key with the given ordinal (from 0, all keys of
// the text counted in the order they are written) of a text that is valid
// JSON up to that key; 0 when the text holds fewer keys.
size_t LineOfJsonKey(std::string_view text, size_t ordinal);

// A key as a message shows it: quoted, with JSON's escapes for what would
// not print (a NUL, a line end, bytes that are not UTF-8).
std::string QuotedJsonKey(const std::string& key);

namespace detail {

// The DOM builder behind ParseUserJson, driven by nlohmann's SAX parser.
template <class Json>
class UserJsonBuilder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  UserJsonBuilder(Json& root, int maxDepth) : root_(root), maxDepth_(static_cast<size_t>(maxDepth)) {}

  bool null() { return Put(Json(nullptr)); }
  bool boolean(bool v) { return Put(Json(v)); }
  bool number_integer(number_integer_t v) { return Put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return Put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return Put(Json(v)); }
  bool string(string_t& v) { return Put(Json(std::move(v))); }
  bool binary(binary_t& v) { return Put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() {
    open_.pop_back();
    keys_.pop_back();
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool key(string_t& k) {
    if (TooDeep()) return false;
    if (!keys_.back().insert(k).second) {
      repeated_ = k;
      repeatedOrdinal_ = keyCount_;
      return false;
    }
    ++keyCount_;
    pendingKey_ = std::move(k);
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    throw ex;
  }

  bool tooDeep() const { return tooDeep_; }
  const std::string& repeatedKey() const { return repeated_; }
  size_t repeatedOrdinal() const { return repeatedOrdinal_; }
  bool repeated() const { return repeatedOrdinal_ != kNone; }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // As nlohmann's depth counts: the containers open around a value.
  bool TooDeep() {
    if (open_.size() > maxDepth_) tooDeep_ = true;
    return tooDeep_;
  }

  // The value placed in its container (or as the root); where it now lives.
  Json* Place(Json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      auto& items = parent.template get_ref<typename Json::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    auto& members = parent.template get_ref<typename Json::object_t&>();
    // The key is known to be new: an ordered object takes it at its end
    // without the search its own insertion makes.
    if constexpr (requires { typename Json::object_t::Container; }) {
      auto& list = static_cast<typename Json::object_t::Container&>(members);
      list.emplace_back(std::move(pendingKey_), std::move(v));
      return &list.back().second;
    } else {
      return &members.emplace(std::move(pendingKey_), std::move(v)).first->second;
    }
  }

  bool Put(Json&& v) {
    if (TooDeep()) return false;
    Place(std::move(v));
    return true;
  }

  bool Open(Json&& container) {
    if (TooDeep()) return false;
    const bool object = container.is_object();
    open_.push_back(Place(std::move(container)));
    if (object) keys_.emplace_back();
    return true;
  }

  Json& root_;
  size_t maxDepth_;
  std::vector<Json*> open_;
  std::vector<std::unordered_set<string_t>> keys_;  // of each open object
  string_t pendingKey_;
  size_t keyCount_ = 0;
  bool tooDeep_ = false;
  std::string repeated_;
  size_t repeatedOrdinal_ = kNone;
};

}  // namespace detail

// The JSON of `text` (nlohmann::json or nlohmann::ordered_json), with at
// most `maxDepth` levels of lists and objects around any value and no key
// twice in one object; JsonShapeError otherwise. A text that nests too deep
// is refused as soon as the depth is reached, before the rest is read.
template <class Json>
Json ParseUserJson(const std::string& text, int maxDepth) {
  Json root;
  detail::UserJsonBuilder<Json> builder(root, maxDepth);
  if (Json::sax_parse(text, &builder)) return root;
  if (builder.repeated())
    throw JsonShapeError(JsonShapeError::Kind::RepeatedKey, builder.repeatedKey(),
                         LineOfJsonKey(text, builder.repeatedOrdinal()));
  throw JsonShapeError(JsonShapeError::Kind::TooDeep, "", 0);
}

}  // namespace os

#pragma once
// JSON as the records of runs use it: one reader of any well-formed text
// (members in any order, any spacing), and the writers of its values.
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  double number = 0;
  std::string text;                                       // a string's
  std::vector<JsonValue> items;                           // an array's
  std::vector<std::pair<std::string, JsonValue>> members;  // an object's, in their order

  // An object's member of that name (the first), or null.
  const JsonValue* find(const std::string& name) const;
  // The member's number, when the object has it as one.
  bool number_of(const std::string& name, double& out) const;
};

// Reads a whole JSON text (RFC 8259), and nan and inf as numbers: false,
// with where and why, for anything else (nesting deeper than 64 among it).
bool parse_json(const std::string& text, JsonValue& out, std::string* why = nullptr);

// A string quoted and escaped, as UTF-8 whatever the bytes given.
std::string json_string(const std::string& text);
// A number as the result files write it; not-a-number is null.
std::string json_number(double v);

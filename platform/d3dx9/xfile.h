// The DirectX ".x" file reader shared by the mesh loaders: the "xof " header,
// the text, binary and MSZIP-compressed encodings, template declarations and
// data objects with their nested objects and references. It knows nothing of
// meshes; xfile_scene.h interprets the standard templates.
//
// Bad input never crashes: every count is checked against the bytes or values
// that are left before anything is allocated, and a malformed file gives a
// D3DXFERR_* code.
#pragma once

#include <d3dx9xof.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::xfile {

// One scalar of a data object, in file order. Text numbers without a point or
// exponent are integers; binary integer lists give integers and float lists
// floats. `bits` holds an integer's low 32 bits (two's complement for
// negative text values) or, for a string, its index in Document::strings.
enum class ValueKind : std::uint8_t { Integer, Float, String };
struct Value {
  double number = 0.0;
  std::uint32_t bits = 0;
  ValueKind kind = ValueKind::Integer;
};

// A template declaration: members in order, each a primitive or another
// template, optionally an array with constant or member-named dimensions.
struct TemplateMember {
  std::string type;  // "DWORD", "FLOAT", "STRING", ... or a template name
  std::string name;
  bool array = false;
  struct Dim {
    std::uint32_t size = 0;  // when `member` is empty
    std::string member;      // a member of the same template read before
  };
  std::vector<Dim> dims;
};
struct Template {
  std::string name;
  GUID id{};
  std::vector<TemplateMember> members;
  bool open = false;                    // "[...]"
  std::vector<std::string> restricted;  // "[Name, Name]"
};

struct Object;

// A nested data object, or a reference to one by name ("{ Name }") or by
// GUID ("{ <...> }"); references are resolved once the whole file is read.
struct Child {
  Object* object = nullptr;  // the nested object, or the referenced one
  bool reference = false;
  std::string refName;
};

struct Object {
  std::string templateName;
  const Template* tmpl = nullptr;  // null for an undeclared template
  std::string name;                // may be empty
  GUID id{};
  bool hasId = false;
  std::vector<Value> values;
  std::vector<Child> children;
};

struct Document {
  bool binary = false;
  bool doubles = false;  // float size 0064
  std::vector<std::unique_ptr<Template>> templates;
  std::vector<std::unique_ptr<Object>> objects;  // every object, owned
  std::vector<Object*> top;                      // top-level objects in order
  std::vector<std::string> strings;

  const Template* FindTemplate(const std::string& name) const;
  // The first object (in file order) with this name and, when `templateName`
  // is given, of that template.
  const Object* FindByName(const std::string& name, const char* templateName = nullptr) const;
  const Object* FindById(const GUID& id) const;
};

// Parses a whole ".x" file image (header included).
HRESULT ParseMemory(const void* data, std::size_t size, Document* doc);
// Reads and parses a file named as on Windows (resolved with ResolvePath).
// A missing or unreadable file gives D3DXFERR_FILENOTFOUND.
HRESULT ParseFile(const char* windowsName, Document* doc);

// MSZIP: the blocks after the 16-byte header of a "tzip"/"bzip" file. `out`
// receives the uncompressed body (without the header).
HRESULT InflateMsZip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out);

// Reads the scalars of an object in order, checking kinds and the end.
class ValueReader {
 public:
  ValueReader(const Document& doc, const Object& obj) : doc_(doc), values_(obj.values) {}
  bool Dword(std::uint32_t* out);
  bool Float(float* out);
  bool Floats(float* out, std::size_t count);
  bool String(std::string* out);
  std::size_t Left() const { return values_.size() - pos_; }

 private:
  const Document& doc_;
  const std::vector<Value>& values_;
  std::size_t pos_ = 0;
};

}  // namespace platform::xfile

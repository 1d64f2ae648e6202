// A content file that cannot be loaded: the message names file, object path, component and field.
#pragma once

#include <stdexcept>
#include <string>

namespace engine::io {

struct ContentLocation {
    std::string file;
    std::string object;     // path inside the file, "/Root/Child"
    std::string component;  // type name
    std::string field;
};

class ContentError : public std::runtime_error {
public:
    ContentError(const ContentLocation& where, const std::string& what);
    const ContentLocation& where() const { return where_; }
    const std::string& detail() const { return detail_; }

private:
    ContentLocation where_;
    std::string detail_;
};

}  // namespace engine::io

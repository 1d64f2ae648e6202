// Where a service's document comes from: an http(s) URL, or a file (a path or file:// URL).
#pragma once

#include <string>

namespace pkg::service_support {

struct SourceResult {
    bool ok = false;
    int response_code = 0;  // the HTTP status; for a file 200 when read, 404 when missing
    std::string body;
    std::string error;
};

// Blocking: call it on a worker thread. An empty source is an error.
SourceResult fetch_source(const std::string& source, double timeout_s);

}  // namespace pkg::service_support

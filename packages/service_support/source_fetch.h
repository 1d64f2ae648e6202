// Where a service's document comes from: an http(s) URL, or a file (a path or file:// URL).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "engine/core/outside_input.h"

namespace pkg::service_support {

struct SourceResult {
    bool ok = false;
    int response_code = 0;  // the HTTP status; for a file 200 when read, 404 when missing
    std::string body;
    std::string error;
};

// Blocking: call it on a worker thread. An empty source is an error, and so is a document longer
// than `max_bytes` (read no further than that) or a file that is not a regular file. `cancel`,
// when set, ends a transfer in flight (the service is closing).
SourceResult fetch_source(const std::string& source, double timeout_s, const std::atomic<bool>* cancel = nullptr,
                          std::size_t max_bytes = engine::k_max_outside_file_bytes);

}  // namespace pkg::service_support

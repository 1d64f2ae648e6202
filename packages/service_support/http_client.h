// A blocking http(s) request through libcurl, for worker threads only: remote documents, uploads.
// Only http and https are spoken (no file://, no redirects to other schemes), with a time-out, a
// cap on the answer's size, and a cancel flag that ends the transfer within a few milliseconds
// whatever the server does (the game's exit sets it).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace pkg::service_support {

struct HttpRequest {
    std::string method = "GET";  // GET or POST
    std::string url;
    std::string body;
    std::vector<std::string> headers;  // "Name: value"
    double timeout_s = 10.0;           // the whole exchange, connection included
    std::size_t max_response_bytes = 1 << 20;  // a longer answer is cut off there and is an error
    const std::atomic<bool>* cancel = nullptr;  // set: the transfer stops, and the request fails
};

struct HttpResponse {
    bool transport_ok = false;  // an answer came back (of any status)
    long status = 0;            // 0 when nothing came back
    std::string body;
    std::string error;          // why nothing came back, or the status line's meaning
    bool too_large = false;     // the answer passed max_response_bytes (body holds what came before)
    bool cancelled = false;

    bool ok() const { return transport_ok && status >= 200 && status < 300; }
};

HttpResponse http_request(const HttpRequest& request);

// "%XX" for everything but unreserved characters, for query parameters.
std::string url_encode(const std::string& text);
bool is_http_url(const std::string& text);
// A URL fit for the log: a user and password, the query and the fragment are cut out, since
// tokens travel there.
std::string redact_url(const std::string& url);

}  // namespace pkg::service_support

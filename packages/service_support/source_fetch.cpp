// URL or file: the same answer shape, so a service need not care which one was configured.
#include "packages/service_support/source_fetch.h"

#include "packages/service_support/files.h"
#include "packages/service_support/http_client.h"

namespace pkg::service_support {

// Picks between an HTTP request and a local file read by the form of the source string, and
// reports both in one result. An empty source or another scheme fails before anything is opened.
// The time-out and cancel flag act only on the HTTP path; the size limit applies to both.
SourceResult fetch_source(const std::string& source, double timeout_s, const std::atomic<bool>* cancel,
                          std::size_t max_bytes) {
    SourceResult result;
    if (source.empty()) {
        result.error = "no source configured";
        return result;
    }
    if (is_http_url(source)) {
        HttpRequest request;
        request.url = source;
        request.timeout_s = timeout_s;
        request.cancel = cancel;
        request.max_response_bytes = max_bytes;
        HttpResponse response = http_request(request);
        result.ok = response.ok();
        result.response_code = static_cast<int>(response.status);
        // Moved over even when the request failed, so a body alone does not mean success.
        result.body = std::move(response.body);
        result.error = std::move(response.error);
        return result;
    }
    std::string path = source.rfind("file://", 0) == 0 ? source.substr(7) : source;
    if (path.find("://") != std::string::npos) {
        result.error = "unsupported source (http, https or a file): " + redact_url(source);
        return result;
    }
    std::string error;
    if (read_file(path, result.body, error, max_bytes)) {
        result.ok = true;
        result.response_code = 200;
    } else {
        // Any read failure gets this code, so the error text tells the cases apart.
        result.response_code = 404;
        result.error = error;
    }
    return result;
}

}  // namespace pkg::service_support

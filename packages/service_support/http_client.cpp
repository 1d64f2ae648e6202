// libcurl easy handles, one per request: uploads and fetches are rare enough not to need a pool.
#include "packages/service_support/http_client.h"

#include <mutex>
#include <string>

#include <curl/curl.h>

namespace pkg::service_support {

namespace {

// Runs one blocking HTTP exchange at a time per calling thread and turns its outcome into a
// response struct. The request's fields become options on a fresh easy handle, a multi handle
// drives the transfer in short waits, and the body arrives piece by piece through a callback that
// enforces the size cap. That callback and the request function share this struct, which records
// whether the cap was passed. Small helpers check the scheme, encode query text and strip URLs for
// messages.
struct Sink {
    std::string* body;
    std::size_t cap;
    bool over = false;
};

// Returning less than was given makes libcurl end the transfer: nothing past the cap is kept.
size_t append_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body->size() + n > sink->cap) {
        sink->over = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

// How long one wait for the socket lasts before the cancel flag is looked at again.
constexpr int k_cancel_poll_ms = 20;

// Worker threads may make their first requests at the same moment; call_once lets one of them
// initialise libcurl while the others wait.
void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool is_http_url(const std::string& text) {
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

std::string redact_url(const std::string& url) {
    std::string out = url;
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const size_t host = scheme + 3;
        const size_t path = out.find_first_of("/?#", host);
        // The search runs backwards from the end of the host part, so an '@' in the path or query
        // is not mistaken for the end of the user and password.
        const size_t at = out.rfind('@', path == std::string::npos ? std::string::npos : path);
        if (at != std::string::npos && at >= host) out.erase(host, at + 1 - host);
    }
    const size_t query = out.find_first_of("?#");
    if (query != std::string::npos) out = out.substr(0, query) + "?...";
    return out;
}

std::string url_encode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes above 127 give table indexes from 0 to 15 below. A '/' is 0x2F: c >>
    // 4 is 2 and c & 15 is 15, which gives "%2F".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

HttpResponse http_request(const HttpRequest& request) {
    HttpResponse response;
    if (!is_http_url(request.url)) {
        response.error = "not an http(s) URL: " + redact_url(request.url);
        return response;
    }
    global_init_once();
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "libcurl would not start";
        return response;
    }
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
    const long timeout_ms = static_cast<long>(request.timeout_s * 1000.0);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    // Zero would mean no limit to libcurl, so a time-out that rounds down to 0 ms, such as 0.0004
    // s, becomes 1 ms.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms > 0 ? timeout_ms : 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms > 0 ? timeout_ms : 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for time-outs
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    Sink sink{&response.body, request.max_response_bytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // An answer that says up front it is too long is refused before any of it is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_response_bytes));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "hazardrun-services/1");
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the text, so the request must outlive the
        // transfer. The explicit size below lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    // A multi handle, so that the wait for the server can be cut short by the cancel flag.
    CURLcode code = CURLE_FAILED_INIT;
    CURLM* multi = curl_multi_init();
    if (multi && curl_multi_add_handle(multi, curl) == CURLM_OK) {
        int running = 1;
        while (running > 0) {
            // Checked before the first step too, so a flag that is already set stops the request
            // before anything is sent.
            if (request.cancel && request.cancel->load(std::memory_order_relaxed)) {
                response.cancelled = true;
                break;
            }
            if (curl_multi_perform(multi, &running) != CURLM_OK) break;
            // Returns early when the socket has activity; otherwise the flag is looked at again
            // after 20 ms.
            if (running > 0 && curl_multi_poll(multi, nullptr, 0, k_cancel_poll_ms, nullptr) != CURLM_OK) break;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) code = msg->data.result;
        // The easy handle has to leave the multi handle before either is cleaned up.
        curl_multi_remove_handle(multi, curl);
    }
    if (multi) curl_multi_cleanup(multi);
    if (response.cancelled) {
        response.error = "cancelled";
    } else if (sink.over || code == CURLE_FILESIZE_EXCEEDED) {
        response.too_large = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
        response.error = "the answer is longer than " + std::to_string(request.max_response_bytes) +
                         " bytes; the transfer was stopped there";
    } else if (code == CURLE_OK) {
        response.transport_ok = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
        if (!response.ok()) response.error = "HTTP status " + std::to_string(response.status);
    } else {
        // libcurl does not fill the buffer for every failure, so the code's general text stands
        // in.
        response.error = error[0] ? error : curl_easy_strerror(code);
    }
    // The header list is used by the transfer, not copied, so it is freed only now.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

}  // namespace pkg::service_support

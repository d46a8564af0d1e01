/*
 * Performs one blocking GET with libcurl and returns either the whole body or an error text. The
 * write callback gathers the body chunk by chunk and stops the transfer at the size limit; a flag
 * in the shared sink then tells that case from other failures.
 */
#include "commands/UpdateFetcher.h"

#include "controller/Version.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct BodySink
{
    std::string body;
    bool tooLarge = false;
};

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t bytes = size * count;
    // Tested before appending, so the body never exceeds the limit: 1,048,000 bytes held plus a
    // chunk of 1,000 is over 1,048,576 and aborts, while exactly 1,048,576 is accepted.
    if (sink->body.size() + bytes > CurlUpdateFetcher::kMaxBodyBytes) {
        sink->tooLarge = true;
        return 0; // aborts the transfer
    }
    sink->body.append(data, bytes);
    return bytes;
}

} // namespace

FetchReply CurlUpdateFetcher::Fetch(const std::string& address)
{
    // The library's global set-up is not thread-safe; do it once.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    FetchReply reply;
    // The deleter cleans up the handle on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        reply.error = "the HTTPS client could not start";
        return reply;
    }
    BodySink sink;
    char errorText[CURL_ERROR_SIZE] = {};
    const std::string agent =
        "Tolvane/" + std::to_string(kMajorVersion) + "." + std::to_string(GetBuildNumber());
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    // The option call is variadic and does not convert numbers, so numeric options must be passed
    // as long.
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kTimeoutSeconds);
    // Signals would reach other threads of the program.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Turns HTTP statuses of 400 and above into a failed transfer, so an error page is not
    // returned as a body.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        if (sink.tooLarge)
            reply.error = "the reply is larger than " + std::to_string(kMaxBodyBytes) + " bytes";
        else
            reply.error = errorText[0] ? errorText : curl_easy_strerror(code);
        return reply;
    }
    reply.ok = true;
    reply.body = std::move(sink.body);
    return reply;
}

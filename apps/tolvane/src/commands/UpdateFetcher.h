#pragma once
/// How the update check reaches its service: `UpdateFetcher` is the
/// interface (tests give canned replies through it and never touch the
/// network), `CurlUpdateFetcher` the real one over HTTPS.
///
/// Thread rules: a fetcher object is used by one thread at a time; the
/// update check runs it on a worker thread while the user interface waits.

#include <string>

/// The body of a reply, or why there is none.
struct FetchReply
{
    bool ok = false;
    /// The body's bytes as received (UTF-8 expected) when `ok`.
    std::string body;
    /// What went wrong when not `ok` (for the log, in English).
    std::string error;
};

class UpdateFetcher
{
public:
    virtual ~UpdateFetcher() = default;
    /// GETs `address` (UTF-8) and returns the body, or why there is none.
    /// Blocks until the reply or the time-out.
    virtual FetchReply Fetch(const std::string& address) = 0;
};

/// GETs over HTTPS only (redirects too), with the peer's certificate and
/// host name checked against the system's certificate store, a 10-second
/// limit for the whole request, and bodies of at most 1 MiB. An HTTP error
/// status counts as no reply.
class CurlUpdateFetcher : public UpdateFetcher
{
public:
    static constexpr long kTimeoutSeconds = 10;
    static constexpr std::size_t kMaxBodyBytes = 1 << 20;

    FetchReply Fetch(const std::string& address) override;
};

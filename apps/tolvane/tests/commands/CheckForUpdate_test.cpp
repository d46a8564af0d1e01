// The update check over canned replies: what the user is told for each
// kind of reply, with nothing from the reply reaching the page unescaped
// and no link that is not https shown. No network is touched.
#include "commands/CheckForUpdate.h"
#include "commands/UpdateFetcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds CheckForUpdate one canned reply at a time and compares the kind, the error and the text it
// returns, with no controller or dialog involved. Body and NoReply wrap a text or a failure as a
// reply, Reply and WithLinks compose the JSON from fragments, and CannedFetcher hands the result
// over and records the addresses asked for. The running build is passed in as 63, so the
// expectations don't depend on the program's own number: 64 is newer, 62 older. The last tests
// check the request address, the host name cut from an address and the schemes the real fetcher
// refuses.
constexpr int kBuild = 63;
const char* const kService = "https://updates.example.com/";

// Keeps the addresses themselves rather than a count, so one comparison covers both how many
// requests went out and where they went.
class CannedFetcher : public UpdateFetcher
{
public:
    explicit CannedFetcher(FetchReply reply) : m_reply(std::move(reply)) {}
    FetchReply Fetch(const std::string& address) override
    {
        requests.push_back(address);
        return m_reply;
    }
    std::vector<std::string> requests;

private:
    FetchReply m_reply;
};

// `ok` says only that a reply arrived, not that its text makes sense. The malformed texts come
// through here too and have to be caught when the reply is read.
FetchReply Body(std::string body)
{
    FetchReply reply;
    reply.ok = true;
    reply.body = std::move(body);
    return reply;
}

// Leaves `ok` at its default, which must mean failure for the "no reply" case to hold. The
// resolver's text is not what the user is told: that case expects the host's name in a message of
// its own.
FetchReply NoReply()
{
    FetchReply reply;
    reply.error = "Could not resolve host";
    return reply;
}

// A reply of the service's form with the given values as JSON texts.
std::string Reply(const std::string& stable, const std::string& beta, const std::string& extra = "",
                  const std::string& stableLink = R"("https://dl.example.com/v9/stable")",
                  const std::string& betaLink = R"("https://dl.example.com/v9/beta")")
{
    // The values are pasted in as raw JSON, so the caller brings the quotes: 64 makes a number,
    // "\"64\"" a text and true a flag. `extra` lands right before the closing brace and so has to
    // begin with a comma.
    return R"({"WIN_V9": )" + stable + R"(, "WIN_V9_LINK": )" + stableLink + R"(, "WIN_V9_BETA": )" + beta +
           R"(, "WIN_V9_BETA_LINK": )" + betaLink + extra + "}";
}

// A newer stable build whose links are the given JSON texts.
std::string WithLinks(const std::string& stableLink, const std::string& betaLink)
{
    // Stable 64 is newer than build 63, so a refused link can't be mistaken for an answer of "up
    // to date".
    return Reply("64", "64", "", stableLink, betaLink);
}

using Kind = UpdateCheckOutcome::Kind;
// The malformed replies below share this one message, whatever their fault; only the reply that
// never came has another.
const char* const kNotFormatted = "Data not formatted properly.";

// The failing cases leave both text lists empty and are judged by `kind` and `error` alone.
struct ReplyCase
{
    const char* name;
    FetchReply reply;
    Kind kind;
    std::string error;
    std::vector<std::wstring> shown;    // in this order in the text
    std::vector<std::wstring> notShown; // anywhere in the text
};

// The two builds are judged apart. Against build 63, the numbers 64 and 64 show only the stable
// block, 63 and 65 only the beta block, and 64 and 65 show both: a beta has to be newer than the
// running build and than the stable build on offer. Links are checked even for a block that would
// not be shown.
TEST(UpdateCheck, EachReplyTellsTheUserWhatItShould)
{
    const std::wstring stableBlock = L"Tolvane V9 Build 64 Stable";
    const std::wstring betaBlock = L"Tolvane V9 Build 65 Beta";
    const std::vector<ReplyCase> cases = {
        {"same build",
         Body(Reply("63", "63")),
         Kind::UpToDate,
         "",
         {L"You have the latest release of Tolvane V9"},
         {L"<"}},
        {"older builds offered", Body(Reply("62", "\"40\"")), Kind::UpToDate, "", {L"latest release"}, {}},
        {"newer stable, beta the same build",
         Body(Reply("64", "64")),
         Kind::NewerBuild,
         "",
         {stableBlock, L"href=\"https://dl.example.com/v9/stable\""},
         {L"Beta", L"Released on"}},
        {"newer beta only",
         Body(Reply("63", "65")),
         Kind::NewerBuild,
         "",
         {betaBlock, L"href=\"https://dl.example.com/v9/beta\""},
         {L"Stable"}},
        {"newer stable and beta",
         Body(Reply("64", "65")),
         Kind::NewerBuild,
         "",
         {stableBlock, L"/v9/stable", betaBlock, L"/v9/beta"},
         {}},
        {"blank lines around the reply",
         Body("\r\n\n" + Reply("64", "64") + "\r\n\r\n"),
         Kind::NewerBuild,
         "",
         {stableBlock},
         {}},
        {"build numbers as texts of digits",
         Body(Reply("\"64\"", "\"65\"")),
         Kind::NewerBuild,
         "",
         {stableBlock, betaBlock},
         {}},
        {"the beta date once, after its heading",
         Body(Reply("64", "65", R"(, "WIN_V9_DATE": 7, "WIN_V9_BETA_DATE": "2026-11-30")")),
         Kind::NewerBuild,
         "",
         {stableBlock, betaBlock, L"<br>Released on: 2026-11-30", L"/v9/beta"},
         {L"Released on: 7"}},
        {"markup in a date is shown as text",
         Body(Reply("64", "64", R"(, "WIN_V9_DATE": "<script>alert('x')</script> & <b>")")),
         Kind::NewerBuild,
         "",
         {L"Released on: &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &lt;b&gt;"},
         {L"<script", L"<b>"}},
        {"an ampersand in a link is escaped",
         Body(WithLinks(R"("https://dl.example.com/get?v=9&b=64")", R"("https://dl.example.com/beta")")),
         Kind::NewerBuild,
         "",
         {L"href=\"https://dl.example.com/get?v=9&amp;b=64\""},
         {}},
        // Failures: never "up to date".
        {"plain text, not JSON",
         Body("Service temporarily unavailable"),
         Kind::Failed,
         kNotFormatted,
         {},
         {}},
        {"an empty reply", Body(""), Kind::Failed, kNotFormatted, {}, {}},
        {"cut-off JSON", Body(Reply("64", "64").substr(0, 30)), Kind::Failed, kNotFormatted, {}, {}},
        {"a JSON array", Body("[63, 63]"), Kind::Failed, kNotFormatted, {}, {}},
        {"no beta link",
         Body(R"({"WIN_V9": 63, "WIN_V9_LINK": "https://dl.example.com/", "WIN_V9_BETA": 63})"),
         Kind::Failed,
         kNotFormatted,
         {},
         {}},
        {"a build number with words", Body(Reply("\"64 beta\"", "63")), Kind::Failed, kNotFormatted, {}, {}},
        {"a build number that is a flag", Body(Reply("true", "63")), Kind::Failed, kNotFormatted, {}, {}},
        {"a fractional build number", Body(Reply("64.5", "63")), Kind::Failed, kNotFormatted, {}, {}},
        {"a script link",
         Body(WithLinks(R"J("javascript:alert(1)")J", R"("https://dl.example.com/")")),
         Kind::Failed,
         kNotFormatted,
         {},
         {}},
        {"a plain-http link",
         Body(WithLinks(R"("http://dl.example.com/")", R"("https://dl.example.com/")")),
         Kind::Failed,
         kNotFormatted,
         {},
         {}},
        {"a link that breaks out of its attribute",
         Body(WithLinks(R"("https://dl.example.com/\" onclick=\"x")", R"("https://dl.example.com/")")),
         Kind::Failed,
         kNotFormatted,
         {},
         {}},
        {"a hostile beta link even when only the stable build is newer",
         Body(WithLinks(R"("https://dl.example.com/")", R"("file:///etc/passwd")")),
         Kind::Failed,
         kNotFormatted,
         {},
         {}},
        {"a link that is not a text",
         Body(WithLinks("42", R"("https://dl.example.com/")")),
         Kind::Failed,
         kNotFormatted,
         {},
         {}},
        {"no reply", NoReply(), Kind::Failed, "Couldn't connect to updates.example.com", {}, {}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CannedFetcher fetcher(c.reply);
        const UpdateCheckOutcome outcome = CheckForUpdate(kService, fetcher, kBuild);
        // The whole list is compared, so a second request fails as well: a bad or absent reply
        // must not lead to a retry.
        ASSERT_EQ(fetcher.requests, std::vector<std::string>{"https://updates.example.com/checkforupdate2/"});
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.error, c.error);
        // Each search begins where the last match ended. For 64 and 65 the pieces are the stable
        // heading, its link, the beta heading and its link, so a link printed under the wrong
        // heading is reported as out of order.
        std::size_t from = 0;
        for (const std::wstring& piece : c.shown) {
            const std::size_t at = outcome.text.find(piece, from);
            EXPECT_NE(at, std::wstring::npos) << "missing or out of order: " << testing::PrintToString(piece);
            // After a miss the position stays where it was, so one missing piece doesn't make the
            // following ones fail too.
            if (at != std::wstring::npos) from = at + piece.size();
        }
        for (const std::wstring& piece : c.notShown)
            EXPECT_EQ(outcome.text.find(piece), std::wstring::npos) << testing::PrintToString(piece);
    }
}

// Pins the page down to the last character, including the spaces around "here", so a change to the
// markup has to be made here as well. Beta 63 equals the running build and adds no block.
TEST(UpdateCheck, ThePageOfANewerStableBuild)
{
    CannedFetcher fetcher(Body(Reply("64", "63", R"(, "WIN_V9_DATE": "2026-12-01")")));
    const UpdateCheckOutcome outcome = CheckForUpdate(kService, fetcher, kBuild);
    EXPECT_EQ(outcome.text, L"<center><h3>Tolvane V9 Build 64 Stable</h3><br>Released on: 2026-12-01"
                            L"<br>Download it <a href=\"https://dl.example.com/v9/stable\"> here </a>"
                            L"<br><br></center>");
}

// The canned reply would offer a newer build, so the outcome together with the empty request list
// shows that an empty service address ends the check before anything is fetched.
TEST(UpdateCheck, WithoutAServiceNothingIsAsked)
{
    CannedFetcher fetcher(Body(Reply("64", "64")));
    const UpdateCheckOutcome outcome = CheckForUpdate("", fetcher, kBuild);
    EXPECT_EQ(outcome.kind, Kind::NotConfigured);
    EXPECT_TRUE(fetcher.requests.empty());
}

TEST(UpdateCheck, AddressesAndHosts)
{
    // Exactly one slash stands before the appended part, whether or not the configured address
    // ends in one, and a path in the address is kept.
    EXPECT_EQ(UpdateRequestAddress("https://u.example.com"), "https://u.example.com/checkforupdate2/");
    EXPECT_EQ(UpdateRequestAddress("https://u.example.com/tolvane/"),
              "https://u.example.com/tolvane/checkforupdate2/");
    struct HostCase
    {
        const char* name;
        const char* address;
        const char* host;
    };
    // Scheme, user, port and path are cut off. The brackets of an IPv6 literal stay, and the
    // colons inside them must not be taken for the start of a port.
    const HostCase cases[] = {
        {"host alone", "https://u.example.com", "u.example.com"},
        {"with a path", "https://u.example.com/a/b", "u.example.com"},
        {"with a port", "https://u.example.com:8443/a", "u.example.com"},
        {"with a user", "https://me@u.example.com/", "u.example.com"},
        {"an IPv6 literal", "https://[::1]:8443/", "[::1]"},
        {"no scheme", "u.example.com", "u.example.com"},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HostOfAddress(c.address), c.host);
    }
}

// Uses the real fetcher, which has to turn these schemes down itself. A refusal means no `ok`, an
// empty body and a reason in `error`; for the file address, a fetch that went through would bring
// back a body on a system that has that file.
TEST(UpdateFetcher, PlainHttpIsRefusedBeforeAnyConnection)
{
    CurlUpdateFetcher fetcher;
    for (const char* address : {"http://127.0.0.1:9/checkforupdate2/", "file:///etc/hostname",
                                "ftp://127.0.0.1:9/checkforupdate2/"}) {
        SCOPED_TRACE(address);
        const FetchReply reply = fetcher.Fetch(address);
        EXPECT_FALSE(reply.ok);
        EXPECT_TRUE(reply.body.empty());
        EXPECT_FALSE(reply.error.empty());
    }
}

} // namespace

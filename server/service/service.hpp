// The game's online service — accounts, sessions, records and boards — as a plain C++ library
// that knows no HTTP. zoki-server puts HTTP in front of it; the game can link it in-process on a
// SQLite file. Every operation is synchronous, safe to call from many threads at once, and
// answers with a value or an Error (the API's code and message). Password hashing is bounded
// inside: at most `hashThreads` hashes run at once, whoever calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/errors.hpp"
#include "core/settings.hpp"
#include "service/crypto.hpp"
#include "service/database.hpp"
#include "service/rank_index.hpp"

namespace zoki::server {

struct User {
  std::int64_t id = 0;
  std::string username;
};

struct Session {
  User user;
  std::string token;  // a secret: hand it to the client, never log it
};

/// Who is asking, as far as the limits care.
struct Client {
  std::string address;
};

struct ScorePosted {
  std::int64_t best = 0;
  std::int64_t rank = 0;
  bool improved = false;
};

struct BoardEntry {
  std::int64_t rank = 0;
  std::string username;
  std::int64_t score = 0;
  std::int64_t at = 0;
};

struct BoardPage {
  int board = 0;
  std::int64_t total = 0;
  std::vector<BoardEntry> entries;
};

struct MyPlace {
  struct Me {
    std::int64_t rank = 0;
    std::int64_t score = 0;
    std::int64_t at = 0;
  };
  std::optional<Me> me;
  std::vector<BoardEntry> entries;
};

struct RecordStored {
  std::int64_t id = 0;
  std::int64_t createdAt = 0;
};

struct ImageStored {
  std::string id;
  int width = 0;
  int height = 0;
};

/// Checks that `jpeg` is a JPEG picture that decodes, at most `maxSide` pixels across and down;
/// true with its size, or false with a sentence for the client.
using ImageCheck = std::function<bool(std::string_view jpeg, int maxSide, int& width, int& height, std::string& error)>;

/// What playing a replay through the game's rules gave: the result its run reached and the
/// difficulty it was played on, or why it reached none.
struct RunCheck {
  bool played = false;
  std::int64_t result = 0;
  int difficulty = -1;
  std::string reason;
};
/// Plays a replay file, at most `maxFrames` frames. Deterministic; safe to call from many threads.
using RunChecker = std::function<RunCheck(std::string_view replay, std::uint64_t maxFrames)>;

struct ServiceOptions {
  ServiceSettings settings;
  /// Milliseconds since the epoch; the system clock when empty. Tests pass their own.
  std::function<std::int64_t()> clock;
  /// Where the service's own lines go (database trouble); dropped when empty.
  std::function<void(std::string_view)> log;
  /// The image host's check of a picture; without one no picture is taken.
  ImageCheck checkImage;
  /// The check of a score's replay (the game's rules); without one, while replays are required,
  /// no score is taken.
  RunChecker checkRun;
};

/// The answer of a call made where it must not wait on the database (a thread that serves the
/// network): nullopt when it would have to; then the ordinary call is made elsewhere.
template <class T>
using Quick = std::optional<Result<T>>;

class Service {
 public:
  /// Takes the database, brings its schema up to date, settles the token key (the setting, or
  /// the one kept in the database, made there at the first start) and loads the boards. Throws
  /// DatabaseError when the database cannot be used, std::runtime_error for a bad key.
  Service(std::unique_ptr<Database> database, ServiceOptions options);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  Result<Session> SignUp(const std::string& username, const std::string& password, const Client& client);
  Result<Session> LogIn(const std::string& username, const std::string& password, const Client& client);
  /// Logs a device in, creating an anonymous player "player-xxxxxx" the first time.
  Result<Session> LogInDevice(const std::string& deviceId, const Client& client);
  Result<Done> LogOut(std::string_view token);
  Result<User> Me(std::string_view token);

  /// A record of `recordClass`; `token` is optional, but one that is given must be valid.
  Result<RecordStored> PostRecord(const std::string& recordClass, const std::optional<std::string>& token,
                                  const nlohmann::json& fields, const Client& client);
  /// The operator's view: the latest records of a class, newest first.
  Result<std::vector<RecordRow>> LatestRecords(const std::string& recordClass, int limit);

  /// A score and the Base64 text of its run's replay. While replays are required (the setting)
  /// the score is taken only when the replay plays, through the game's rules, to that result on
  /// the board's difficulty (score_not_reproduced otherwise); the replay of the player's best
  /// run is kept with the entry.
  Result<ScorePosted> PostScore(std::string_view token, int board, std::int64_t score,
                                const std::optional<std::string>& replayBase64 = std::nullopt);
  /// The replay kept for the entry at `place` (1 the first) of the board as it is listed;
  /// not_found when there is no such entry or no replay was kept for it.
  Result<std::string> EntryReplay(int board, std::int64_t place);
  /// A page of the board, from memory (the rank index keeps the names).
  Result<BoardPage> Scores(int board, std::int64_t limit, std::int64_t offset);
  Result<MyPlace> ScoresAroundMe(std::string_view token, int board, std::int64_t around);

  /// The same calls where waiting is not allowed: they answer from memory, and from the
  /// database only when its reads are quick (QuickReads) and nothing needs writing. A score that
  /// does not beat the player's best is answered here: the best the index holds is committed,
  /// and scores only rise, so the database could not change.
  Quick<User> TryMe(std::string_view token);
  /// A post whose replay must be played is never answered here: it waits for a worker.
  Quick<ScorePosted> TryPostScore(std::string_view token, int board, std::int64_t score,
                                  const std::optional<std::string>& replayBase64 = std::nullopt);
  Quick<BoardPage> TryScores(int board, std::int64_t limit, std::int64_t offset);
  Quick<MyPlace> TryScoresAroundMe(std::string_view token, int board, std::int64_t around);

  /// The image host's door: counts the upload against the client address, then checks the
  /// client id against the configured ones (invalid_client) and counts it against that id.
  Result<Done> AdmitImage(std::string_view clientId, const Client& client);
  /// Decodes the Base64 text of an admitted upload, checks the picture (invalid_image) and keeps
  /// it under a new id of the server's making.
  Result<ImageStored> StoreImage(std::string_view base64);
  /// A kept picture; not_found for an id nobody was given.
  Result<ImageRow> Image(const std::string& id);
  const ImageSettings& images() const { return options_.settings.images; }

  /// True when the database answers.
  bool Healthy();
  const char* DatabaseKind() const { return database_->Kind(); }

 private:
  /// The user a token belongs to (and keeps the token alive); invalid_token otherwise; nullopt
  /// when that needs a wait `mayWait` does not allow. Throws DatabaseError: the public
  /// operations catch it.
  Quick<User> Authenticate(std::string_view token, bool mayWait);
  Quick<User> MeCall(std::string_view token, bool mayWait);
  Quick<ScorePosted> PostScoreCall(std::string_view token, int board, std::int64_t score,
                                   const std::optional<std::string>& replayBase64, bool mayWait);
  Quick<BoardPage> ScoresCall(int board, std::int64_t limit, std::int64_t offset, bool mayWait);
  Quick<MyPlace> AroundCall(std::string_view token, int board, std::int64_t around, bool mayWait);
  /// Names the index was never told (announced by an older server) from the database; false
  /// when that needs a wait `mayWait` does not allow.
  bool FillNames(std::vector<ListedEntry>& entries, bool mayWait);
  std::int64_t Now() const;
  void Log(std::string_view line) const;
  Error Unavailable(const std::exception& e) const;
  std::optional<Error> Limit(const std::string& bucket, int limit, int windowSeconds, bool countRefused,
                             std::int64_t* eventId = nullptr);
  Session NewSession(const User& user);
  std::string Hash(std::string_view password);
  bool Verify(const std::string& hash, std::string_view password);
  void LoadBoards();
  void Sweep(std::int64_t now);
  /// The replay's bytes when it proves `score` on `board`; the error to answer otherwise.
  Result<std::string> ProvenRun(int board, std::int64_t score, const std::optional<std::string>& replayBase64);
  /// Whether a post of `score` must prove it by its replay (a score of 0 claims no run).
  bool NeedsProof(std::int64_t score, const std::optional<std::string>& replayBase64) const;

  std::unique_ptr<Database> database_;
  ServiceOptions options_;
  std::unique_ptr<SecretHasher> hasher_;
  std::unique_ptr<std::counting_semaphore<>> hashSlots_;
  std::string dummyHash_;
  BoardIndex boards_[3];
  std::atomic<std::int64_t> lastSweep_{0};
};

}  // namespace zoki::server

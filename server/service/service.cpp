/*
 * Carries out the service's operations by joining the database, the in-memory boards, the secret
 * hasher and the rate limits. A call typically checks its input, takes from a limit or
 * authenticates a token, then reads or writes, and turns a thrown exception into an Unavailable
 * error. The calls that come in a waiting and a Try form share one private method with a mayWait
 * flag, which gives nullopt where it would have to wait. Board reads come from the index, and a
 * posted score enters it only after the database has stored it.
 */
#include "service/service.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <unordered_map>

#include "core/request.hpp"
#include "core/validate.hpp"

namespace zoki::server {

namespace {

// Times in this code are in milliseconds, while the windows in the settings are in seconds and
// must be multiplied by this before use.
constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kDay = 86400 * kSecond;
// A token's last use is written back at most this often, so reads do not all become writes.
constexpr std::int64_t kTouchEvery = 60 * kSecond;
constexpr std::int64_t kSweepEvery = 60 * kSecond;
constexpr int kMaxAround = 50;
constexpr int kMaxLimit = 100;

// One answer for a malformed, an unknown and an expired token, so the client cannot tell them
// apart.
Error InvalidToken() { return MakeError(ErrorCode::InvalidToken, "You are not logged in, or your session has ended."); }
Error NoSuchBoard() { return MakeError(ErrorCode::NoSuchBoard, "There is no such board."); }
// Must pass before boards_[board] is touched, since the board number from a caller is used
// directly as an array index.
bool ValidBoard(int board) { return board >= 0 && board < kBoardCount; }
// A picture's id: 16 characters of the lower-case base-32 alphabet (80 random bits).
constexpr int kImageIdLength = 16;
// The digits 0, 1, 8 and 9 and capital letters are outside the alphabet, so an id holding one of
// them is refused without asking the database.
bool IsImageId(std::string_view id) {
  if (id.size() != kImageIdLength) return false;
  for (char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '2' && c <= '7'))) return false;
  }
  return true;
}

}  // namespace

Service::Service(std::unique_ptr<Database> database, ServiceOptions options)
    : database_(std::move(database)), options_(std::move(options)) {
  if (!InitCrypto()) throw std::runtime_error("libsodium cannot start");
  // Zero or a negative setting means one slot for each usable core.
  int slots = options_.settings.hashThreads;
  if (slots <= 0) slots = UsableCores();
  // Must exist before the first call of Hash, which the constructor itself makes below for
  // dummyHash_.
  hashSlots_ = std::make_unique<std::counting_semaphore<>>(slots);

  // The schema has to be up to date before the token key is read from or put into the database.
  database_->Migrate();
  std::optional<HashKey> key;
  if (!options_.settings.tokenKey.empty()) {
    key = HashKeyFromHex(options_.settings.tokenKey);
    if (!key) throw std::runtime_error("token.key must be 64 hex digits");
  } else {
    // The first server on a database makes the key; every later one (and every restart) reads it.
    key = HashKeyFromHex(database_->SettingOrPut("token_key", HashKeyHex(NewHashKey())));
    if (!key) throw std::runtime_error("the token key kept in the database is damaged");
  }
  hasher_ = std::make_unique<SecretHasher>(*key);
  // A log-in for a name nobody has checks this instead, so that it takes as long as a real one.
  dummyHash_ = Hash(NewToken());

  // Following starts before the first load, so that a score committed while the boards load is not
  // missed. One that arrives both ways does no harm, because Apply ignores an equal score.
  database_->FollowScores([this](int board, const ScoreEntry& e, std::string_view name) {
        if (ValidBoard(board)) boards_[board].Apply(e, name);
      },
      [this] { LoadBoards(); });
  LoadBoards();
}

// The callbacks use this and boards_, and boards_ is destroyed before database_ (members go in
// reverse order), so the following has to end before any member does.
Service::~Service() { database_->StopFollowing(); }

std::int64_t Service::Now() const {
  if (options_.clock) return options_.clock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void Service::Log(std::string_view line) const {
  if (options_.log) options_.log(line);
}

// The exception's text goes to the log alone; the client gets a general sentence that shows
// nothing of the database.
Error Service::Unavailable(const std::exception& e) const {
  Log(std::string("database: ") + e.what());
  return MakeError(ErrorCode::Unavailable, "The service is not available right now; try again later.");
}

void Service::LoadBoards() {
  // Scores only ever rise, and Apply keeps the higher one, so loading over a live index is safe.
  for (int board = 0; board < kBoardCount; ++board) {
    // Also run as the second callback given to FollowScores, when the boards are already serving
    // readers; each Apply takes the lock for one entry, so readers are not held up for the whole
    // load.
    database_->ForEachScore(board, [&](const ScoreEntry& e, std::string_view name) { boards_[board].Apply(e, name); });
  }
}

std::string Service::Hash(std::string_view password) {
  hashSlots_->acquire();
  // Gives the slot back on every way out, also when hashing throws; a slot that was not returned
  // would be lost until the service is made anew.
  struct Release {
    std::counting_semaphore<>& s;
    ~Release() { s.release(); }
  } release{*hashSlots_};
  return HashPassword(password, options_.settings.hashOpsLimit, options_.settings.hashMemLimit);
}

// Draws on the same slots as Hash, so the two together stay within the bound. Neither may be
// called while holding a slot: with a single slot the thread would wait for itself.
bool Service::Verify(const std::string& hash, std::string_view password) {
  hashSlots_->acquire();
  struct Release {
    std::counting_semaphore<>& s;
    ~Release() { s.release(); }
  } release{*hashSlots_};
  return VerifyPassword(hash, password);
}

void Service::Sweep(std::int64_t now) {
  std::int64_t last = lastSweep_.load();
  // Of several threads that read the same last time, the exchange lets one through and the others
  // go on without sweeping. Since lastSweep_ starts at 0, the first call under the system clock
  // sweeps at once.
  if (now - last < kSweepEvery || !lastSweep_.compare_exchange_strong(last, now)) return;
  const LimitSettings& l = options_.settings.limits;
  const ImageSettings& images = options_.settings.images;
  // The prune covers all buckets at once, so it must keep events for the longest window: with
  // windows of 60 s and 3600 s, nothing younger than 3600 s may go, or the longer limit would
  // forget attempts it still counts.
  const int longest =
      std::max({l.loginFailureWindow, l.authWindow, l.recordsWindow, images.addressWindow, images.clientWindow});
  database_->RatePrune(now - longest * kSecond);
  database_->DeleteSessionsUnusedSince(now - options_.settings.tokenDays * kDay);
}

// Returns nullopt when the attempt is allowed and the error to answer when it is not. On success
// eventId receives the counted event, which lets LogIn take it back later. It is also what drives
// Sweep, so old sessions are cleared as limited calls come in.
std::optional<Error> Service::Limit(const std::string& bucket, int limit, int windowSeconds, bool countRefused,
                                    std::int64_t* eventId) {
  const std::int64_t now = Now();
  Sweep(now);
  const RateDecision d = database_->RateTake(bucket, now, windowSeconds * kSecond, limit, countRefused);
  if (d.allowed) {
    if (eventId) *eventId = d.eventId;
    return std::nullopt;
  }
  // Rounded up to whole seconds and at least 1, so the client is not told to come back too early:
  // 1500 ms left gives (1500 + 999) / 1000 = 2.
  const std::int64_t wait = std::max<std::int64_t>(1, (d.retryAt - now + kSecond - 1) / kSecond);
  // The cap of 1 << 30 keeps the number within an int for the cast.
  return MakeError(ErrorCode::RateLimited, "Too many attempts; try again in " + std::to_string(wait) + " s.",
                   static_cast<int>(std::min<std::int64_t>(wait, 1 << 30)));
}

Session Service::NewSession(const User& user) {
  // The database gets only the token's hash; the token itself exists in the returned Session and
  // cannot be read back later.
  Session s{user, NewToken()};
  database_->InsertSession(hasher_->Token(s.token), user.id, Now());
  return s;
}

Result<Session> Service::SignUp(const std::string& username, const std::string& password, const Client& client) {
  try {
    const LimitSettings& l = options_.settings.limits;
    // Taken before any other check, so malformed names and weak passwords use up the address's
    // allowance too.
    if (auto e = Limit("auth:" + client.address, l.authPerAddress, l.authWindow, true)) return *e;
    Error error;
    const std::optional<std::string> key = UsernameKey(username, &error);
    if (!key) return error;
    if (std::optional<Error> e = CheckPassword(password)) return *e;
    const Error taken = MakeError(ErrorCode::UsernameTaken, "This user name is taken.");
    // Spares the costly hash when the name is already taken; it does not reserve the name.
    if (database_->UserByKey(*key)) return taken;
    const std::string hash = Hash(password);
    const std::optional<std::int64_t> id = database_->InsertUser(username, *key, hash, Now());
    // Someone else may have taken the name while the password was being hashed, so the insert has
    // the last word.
    if (!id) return taken;
    return NewSession(User{*id, username});
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

Result<Session> Service::LogIn(const std::string& username, const std::string& password, const Client& client) {
  const Error wrong = MakeError(ErrorCode::InvalidCredentials, "The user name or the password is wrong.");
  try {
    const LimitSettings& l = options_.settings.limits;
    if (auto e = Limit("auth:" + client.address, l.authPerAddress, l.authWindow, true)) return *e;
    const std::optional<std::string> key = UsernameKey(username);
    if (!key) return wrong;  // no account can have this name
    // The failure is counted before the hash, and taken back when the password is right, so
    // that many guesses at once cannot slip past the limit. Names nobody has are limited the
    // same way, so the answers tell nothing about which names exist.
    std::int64_t failure = 0;
    if (auto e = Limit("fail:" + *key, l.loginFailures, l.loginFailureWindow, false, &failure)) return *e;
    const std::optional<UserRow> user = database_->UserByKey(*key);
    const bool hasPassword = user && user->passwordHash;
    // Verify stands first so that it runs for an unknown name or a player without a password as
    // well. The hasPassword after it keeps a match with the dummy hash from ever counting as a
    // log-in.
    const bool right = Verify(hasPassword ? *user->passwordHash : dummyHash_, password) && hasPassword;
    if (!right) return wrong;
    database_->RateForget(failure);
    // Only here is the plain password at hand and known to be right, so this is where a hash made
    // with other cost settings is renewed. Verify has given its slot back by now, so Hash can take
    // one.
    if (NeedsRehash(*user->passwordHash, options_.settings.hashOpsLimit, options_.settings.hashMemLimit)) {
      database_->SetPasswordHash(user->id, Hash(password));
    }
    return NewSession(User{user->id, user->username});
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

Result<Session> Service::LogInDevice(const std::string& deviceId, const Client& client) {
  (void)client;
  if (std::optional<Error> e = CheckDeviceId(deviceId)) return *e;
  try {
    const std::string deviceHash = hasher_->Device(deviceId);
    std::optional<std::int64_t> userId = database_->DeviceUser(deviceHash);
    // Skipped for a known device. Otherwise a player is made under a random name, with up to 20
    // draws before giving up; the loop ends as soon as userId is set.
    for (int attempt = 0; !userId && attempt < 20; ++attempt) {
      const std::string name = "player-" + RandomBase32(6);
      const std::optional<std::string> key = UsernameKey(name);
      // The player gets no password hash, so LogIn refuses that name whatever password is given.
      const std::optional<std::int64_t> id = key ? database_->InsertUser(name, *key, std::nullopt, Now()) : std::nullopt;
      if (!id) continue;  // the name is someone's already: draw another
      // Two first log-ins of one device at once: the second finds the first one's player.
      userId = database_->InsertDevice(deviceHash, *id, Now()) ? id : database_->DeviceUser(deviceHash);
    }
    if (!userId) return MakeError(ErrorCode::Internal, "No player name could be found for this device.");
    const std::optional<UserRow> user = database_->UserById(*userId);
    if (!user) return MakeError(ErrorCode::Internal, "The player of this device is missing.");
    return NewSession(User{user->id, user->username});
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

Quick<User> Service::Authenticate(std::string_view token, bool mayWait) {
  // A string without a token's shape is answered at once, even where waiting is not allowed, as it
  // needs no database.
  if (!LooksLikeToken(token)) return InvalidToken();
  if (!mayWait && !database_->QuickReads()) return std::nullopt;
  const std::string hash = hasher_->Token(token);
  const std::optional<SessionRow> s = database_->Session(hash);
  if (!s) return InvalidToken();
  const std::int64_t now = Now();
  // Counted from the last use, not from the log-in: with tokenDays at 30, a token used every week
  // does not run out.
  const bool expired = now - s->lastUsedAt > options_.settings.tokenDays * kDay;
  // Both cases below write to the database, so a caller that may not wait is turned away first. A
  // last use 59999 ms ago is still answered here; one 60000 ms ago is not.
  if ((expired || now - s->lastUsedAt >= kTouchEvery) && !mayWait) return std::nullopt;
  if (expired) {
    database_->DeleteSession(hash);
    return InvalidToken();
  }
  if (now - s->lastUsedAt >= kTouchEvery) database_->TouchSession(hash, now);
  return User{s->userId, s->username};
}

Result<Done> Service::LogOut(std::string_view token) {
  try {
    // Authenticate gives nullopt only when mayWait is false, so with true the outer optional can
    // be dereferenced without a test.
    if (!*Authenticate(token, true)) return InvalidToken();
    if (!database_->DeleteSession(hasher_->Token(token))) return InvalidToken();
    return Done{};
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

Quick<User> Service::MeCall(std::string_view token, bool mayWait) {
  try {
    return Authenticate(token, mayWait);
  } catch (const std::exception& e) {
    // A failure is an answer, not a nullopt, so a Try caller passes the error on and does not
    // repeat the call elsewhere.
    return Unavailable(e);
  }
}

Result<User> Service::Me(std::string_view token) { return *MeCall(token, true); }
Quick<User> Service::TryMe(std::string_view token) { return MeCall(token, false); }

Result<RecordStored> Service::PostRecord(const std::string& recordClass, const std::optional<std::string>& token,
                                         const nlohmann::json& fields, const Client& client) {
  if (!IsValidClassName(recordClass)) {
    return MakeError(ErrorCode::InvalidClass, "A class name is a letter and up to 63 letters, digits or '_'.");
  }
  try {
    std::optional<std::int64_t> owner;
    if (token) {
      // A bad token ends the call here, before the address's allowance is touched; without a token
      // the record is stored with no owner.
      const Result<User> user = *Authenticate(*token, true);
      if (!user) return user.error();
      owner = user->id;
    }
    const LimitSettings& l = options_.settings.limits;
    if (auto e = Limit("records:" + client.address, l.recordsPerAddress, l.recordsWindow, false)) return *e;
    if (std::optional<Error> e = CheckRecord(fields)) return *e;
    const std::int64_t now = Now();
    const std::int64_t id = database_->InsertRecord(recordClass, owner, now, fields.dump());
    return RecordStored{id, now};
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

Result<std::vector<RecordRow>> Service::LatestRecords(const std::string& recordClass, int limit) {
  if (!IsValidClassName(recordClass)) return MakeError(ErrorCode::InvalidClass, "That is not a class name.");
  try {
    return database_->LatestRecords(recordClass, limit);
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

// Checks go from cheap to costly: the replay's presence, its Base64 and size, and only then the
// playing of the run. Both the board's difficulty and the exact result must match; a run that
// reached 900 does not prove a post of 800.
Result<std::string> Service::ProvenRun(int board, std::int64_t score, const std::optional<std::string>& replayBase64) {
  auto refused = [](const std::string& why) { return MakeError(ErrorCode::ScoreNotReproduced, why); };
  if (!replayBase64) return refused("A score needs the replay of the run that reached it.");
  std::optional<std::string> bytes = DecodeBase64(*replayBase64, 256 * 1024);
  if (!bytes) return refused("The replay must be the Base64 text of a replay file of at most 256 KiB.");
  if (!options_.checkRun) return refused("This server cannot play replays.");
  const RunCheck run = options_.checkRun(*bytes, options_.settings.replays.maxFrames);
  if (!run.played) return refused("The replay proves no score: " + run.reason + ".");
  if (run.difficulty != board) return refused("The replay's run was played on another board's difficulty.");
  if (run.result != score) {
    return refused("The replay's run reaches " + std::to_string(run.result) + ", not " + std::to_string(score) + ".");
  }
  return std::move(*bytes);
}

Result<std::string> Service::EntryReplay(int board, std::int64_t place) {
  if (!ValidBoard(board)) return NoSuchBoard();
  const Error none = MakeError(ErrorCode::NotFound, "There is no replay of that entry.");
  if (place < 1) return none;
  try {
    // Places count from 1 and the index from 0, so place 3 reads Slice(2, 1). The index names the
    // player, and the replay is then looked up by that player's id.
    const std::vector<ScoreEntry> entry = boards_[board].Slice(place - 1, 1);
    if (entry.empty()) return none;
    std::optional<std::string> replay = database_->ReplayOf(board, entry.front().userId);
    if (!replay) return none;
    return std::move(*replay);
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

bool Service::NeedsProof(std::int64_t score, const std::optional<std::string>& replayBase64) const {
  // A score of 0 claims no run at all (nothing played yet) and needs no replay.
  return (options_.settings.replays.required && score > 0) || replayBase64.has_value();
}

Quick<ScorePosted> Service::PostScoreCall(std::string_view token, int board, std::int64_t score,
                                          const std::optional<std::string>& replayBase64, bool mayWait) {
  if (!ValidBoard(board)) return NoSuchBoard();
  try {
    const Quick<User> user = Authenticate(token, mayWait);
    // Three outcomes: nullopt (would have to wait) and an error are passed on as they are, and
    // only a real user goes further.
    if (!user || !*user) return user ? Quick<ScorePosted>(user->error()) : std::nullopt;
    if (!IsValidScore(score)) {
      return MakeError(ErrorCode::InvalidScore, "A score must be a whole number from 0 to 100000.");
    }
    // A replay is played on the caller's thread, which for the server is its bounded worker pool:
    // never on a thread that serves the network. A proven score is checked before it is compared
    // with the best, so that a post with a replay that proves nothing is refused either way.
    const bool proof = NeedsProof(score, replayBase64);
    if (proof && !mayWait) return std::nullopt;
    std::string replay;
    if (proof) {
      Result<std::string> proven = ProvenRun(board, score, replayBase64);
      if (!proven) return proven.error();
      replay = std::move(proven.value());
    }
    BoardIndex& index = boards_[board];
    const std::int64_t id = (*user)->id;
    // Not above the best the index holds: that best is committed, so the stored one is at least
    // as high and the database would keep it. A proven run of the best score itself still goes
    // on, since its replay is kept with the entry.
    if (const std::optional<ScoreEntry> held = index.Find(id);
        held && (held->score > score || (held->score == score && replay.empty()))) {
      // Answers with the best and its rank, not with the posted score: posting 400 over a best of
      // 500 returns 500 and the rank of 500.
      return ScorePosted{held->score, index.RankOf(held->score), false};
    }
    // From here on the database is written to, so the Try form stops even when the score needs no
    // proof.
    if (!mayWait) return std::nullopt;
    const SubmitOutcome out = database_->SubmitScore(board, id, score, Now());
    // Kept only when the stored best is this very score. If 600 is posted while another server has
    // just stored 700, out.best is 700 and the replay of 600 must not stand beside it.
    if (!replay.empty() && out.best == score) database_->StoreReplay(board, id, score, replay);
    // Told after the commit; another server learns it from the database.
    index.Apply(ScoreEntry{id, out.best, out.at}, (*user)->username);
    return ScorePosted{out.best, index.RankOf(out.best), out.improved};
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

Result<ScorePosted> Service::PostScore(std::string_view token, int board, std::int64_t score,
                                      const std::optional<std::string>& replayBase64) {
  return *PostScoreCall(token, board, score, replayBase64, true);
}
Quick<ScorePosted> Service::TryPostScore(std::string_view token, int board, std::int64_t score,
                                         const std::optional<std::string>& replayBase64) {
  return PostScoreCall(token, board, score, replayBase64, false);
}

// Asks for all missing names in one query and changes the entries only once it has the answer.
// When no name is missing, the database is not touched and even a caller that may not wait gets
// true.
bool Service::FillNames(std::vector<ListedEntry>& entries, bool mayWait) {
  std::vector<std::int64_t> ids;
  for (const ListedEntry& e : entries) {
    if (e.username.empty()) ids.push_back(e.entry.userId);
  }
  if (ids.empty()) return true;
  if (!mayWait && !database_->QuickReads()) return false;
  std::unordered_map<std::int64_t, std::string> names;
  for (auto& [id, name] : database_->Usernames(ids)) names.emplace(id, std::move(name));
  for (ListedEntry& e : entries) {
    // An id that the query returned no name for gets an empty string from the map, so the listing
    // still holds that entry.
    if (e.username.empty()) e.username = names[e.entry.userId];
  }
  return true;
}

namespace {

std::vector<BoardEntry> Listing(std::vector<ListedEntry>&& listed) {
  std::vector<BoardEntry> out;
  out.reserve(listed.size());
  for (ListedEntry& e : listed) out.push_back(BoardEntry{e.rank, std::move(e.username), e.entry.score, e.entry.at});
  return out;
}

}  // namespace

Quick<BoardPage> Service::ScoresCall(int board, std::int64_t limit, std::int64_t offset, bool mayWait) {
  if (!ValidBoard(board)) return NoSuchBoard();
  if (limit < 1 || limit > kMaxLimit || offset < 0) {
    return MakeError(ErrorCode::InvalidQuery, "limit must be 1 to 100 and offset 0 or more.");
  }
  try {
    BoardIndex& index = boards_[board];
    // The total and the page are read under separate locks, so a score arriving in between can
    // make them differ by an entry. An offset past the end gives an empty page with the total
    // still set.
    BoardPage page{board, index.Size(), {}};
    std::vector<ListedEntry> listed = index.Page(offset, limit);
    if (!FillNames(listed, mayWait)) return std::nullopt;
    page.entries = Listing(std::move(listed));
    return page;
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

Result<BoardPage> Service::Scores(int board, std::int64_t limit, std::int64_t offset) {
  return *ScoresCall(board, limit, offset, true);
}
Quick<BoardPage> Service::TryScores(int board, std::int64_t limit, std::int64_t offset) {
  return ScoresCall(board, limit, offset, false);
}

Quick<MyPlace> Service::AroundCall(std::string_view token, int board, std::int64_t around, bool mayWait) {
  if (!ValidBoard(board)) return NoSuchBoard();
  try {
    const Quick<User> user = Authenticate(token, mayWait);
    if (!user || !*user) return user ? Quick<MyPlace>(user->error()) : std::nullopt;
    // Checked after the token, so a caller who is not logged in hears about that first.
    if (around < 0 || around > kMaxAround) return MakeError(ErrorCode::InvalidQuery, "around must be 0 to 50.");
    MyPlace place;
    std::optional<PlaceAround> found = boards_[board].Around((*user)->id, around);
    // A player with no score on this board gets a successful answer with me unset and no entries,
    // not an error.
    if (!found) return place;
    place.me = MyPlace::Me{found->rank, found->mine.score, found->mine.at};
    if (!FillNames(found->entries, mayWait)) return std::nullopt;
    place.entries = Listing(std::move(found->entries));
    return place;
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

Result<MyPlace> Service::ScoresAroundMe(std::string_view token, int board, std::int64_t around) {
  return *AroundCall(token, board, around, true);
}
Quick<MyPlace> Service::TryScoresAroundMe(std::string_view token, int board, std::int64_t around) {
  return AroundCall(token, board, around, false);
}

Result<Done> Service::AdmitImage(std::string_view clientId, const Client& client) {
  const ImageSettings& images = options_.settings.images;
  try {
    // Every attempt counts against the address, so that client ids cannot be guessed quickly.
    if (auto e = Limit("images:" + client.address, images.perAddress, images.addressWindow, true)) return *e;
    bool known = false;
    // SameSecret stands before known so that it runs for every configured id; the other way round,
    // || would stop comparing after a match and the time taken would hint at which id it was.
    for (const std::string& id : images.clientIds) known = SameSecret(id, clientId) || known;
    // An empty id is refused even if the configured list contains an empty string.
    if (clientId.empty() || !known) {
      return MakeError(ErrorCode::InvalidClient, "This client id is not one the image host knows.");
    }
    // The id itself is a secret: the limit's bucket holds its keyed hash.
    if (auto e = Limit("images-id:" + hasher_->ClientId(clientId), images.perClient, images.clientWindow, false)) {
      return *e;
    }
    return Done{};
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

// Does not check who is asking: the caller must have passed AdmitImage first. The size limit is
// applied while decoding, before the picture check sees the bytes.
Result<ImageStored> Service::StoreImage(std::string_view base64) {
  const ImageSettings& images = options_.settings.images;
  if (!options_.checkImage) return MakeError(ErrorCode::Unavailable, "This server keeps no pictures.");
  const std::optional<std::string> jpeg = DecodeBase64(base64, images.maxBytes);
  if (!jpeg) {
    return MakeError(ErrorCode::InvalidImage, "The picture must be Base64 of a JPEG file of at most " +
                                                  std::to_string(images.maxBytes) + " bytes.");
  }
  ImageRow row;
  std::string why;
  // Fills in the row's width and height as it checks; the same numbers are stored and returned to
  // the client.
  if (!options_.checkImage(*jpeg, images.maxSide, row.width, row.height, why)) {
    return MakeError(ErrorCode::InvalidImage, why);
  }
  try {
    row.createdAt = Now();
    row.jpeg = std::move(*jpeg);
    for (int attempt = 0; attempt < 5; ++attempt) {
      row.id = RandomBase32(kImageIdLength);
      // A false insert is taken as an id already in use, and a new one is drawn, five times at
      // most.
      if (database_->InsertImage(row)) return ImageStored{row.id, row.width, row.height};
    }
    return MakeError(ErrorCode::Internal, "No id could be found for the picture.");
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

Result<ImageRow> Service::Image(const std::string& id) {
  const Error none = MakeError(ErrorCode::NotFound, "There is no such picture.");
  // A malformed id gets the same answer as an unknown one, without a query.
  if (!IsImageId(id)) return none;
  try {
    std::optional<ImageRow> row = database_->ImageById(id);
    if (!row) return none;
    return std::move(*row);
  } catch (const std::exception& e) {
    return Unavailable(e);
  }
}

bool Service::Healthy() { return database_->Ping(); }

}  // namespace zoki::server

// Background work comes back to the frame thread as task replies, and a routine can await a
// task's result (or a web answer) and read on top to bottom.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/tasks.hpp"
#include "platform/web/http.hpp"

namespace zoki {
namespace {

// Exists to own routines: the tests start them through this component, and they end when its
// object is destroyed.
class Host final : public ComponentOf<Host> {
 public:
  const char* TypeName() const override { return "Host"; }
};

// Filled in one go after the await, so resumed stays false for as long as the routine is waiting.
struct Seen {
  bool resumed = false;
  std::uint64_t frame = 0;
  std::thread::id thread;
  int value = 0;
};

// The references must outlive the routine, which is still suspended when StartRoutine returns. n
// is copied, and the lambda copies it again because it may run on a worker thread.
Routine AwaitSquare(TaskRunner& tasks, const Engine& engine, int n, Seen& seen) {
  const int square = co_await Background(tasks, [n] { return n * n; });
  seen = {true, engine.time.frameCount, std::this_thread::get_id(), square};
}

class TasksTest : public ::testing::Test {
 protected:
  // The engine gets only a pointer, so the runner has to stay alive while frames run. The ASSERT
  // leaves this helper only, not the test that called it.
  void Use(TaskRunner& tasks) {
    Services s;
    s.tasks = &tasks;
    engine.SetServices(s);
    engine.RegisterScene("S", [](Scene& scene) { scene.CreateObject("host").AddComponent<Host>(); });
    ASSERT_TRUE(engine.LoadSceneNow("S"));
  }
  GameObject& host() { return *engine.activeScene()->Find("host"); }
  Engine engine;
};

TEST_F(TasksTest, ARoutineResumesOnTheFrameThreadWithTheResultOfItsTask) {
  struct Case {
    const char* runner;
    std::unique_ptr<TaskRunner> tasks;
  };
  std::vector<Case> cases;
  cases.push_back({"inline", std::make_unique<InlineTaskRunner>()});
  cases.push_back({"three worker threads", std::make_unique<ThreadTaskRunner>(3)});
  for (Case& c : cases) {
    SCOPED_TRACE(c.runner);
    Use(*c.tasks);
    // Sized up front because each routine keeps a reference to its element; growing the vector
    // later would leave those dangling.
    std::vector<Seen> seen(20);
    for (int n = 0; n < 20; ++n) {
      host().GetComponent<Host>()->StartRoutine(AwaitSquare(*c.tasks, engine, n, seen[static_cast<std::size_t>(n)]));
    }
    for (const Seen& s : seen) EXPECT_FALSE(s.resumed);  // the reply comes in a later frame
    // The frame limit turns a task that never finishes into a failed assert below instead of a
    // hang. The yield gives the workers a chance to run between frames.
    for (int frame = 0; frame < 100000 && c.tasks->Busy(); ++frame) {
      engine.RunFrame(0.01f);
      std::this_thread::yield();
    }
    // One more frame, so the checks don't depend on whether the last reply ran before Busy()
    // turned false.
    engine.RunFrame(0.01f);
    for (int n = 0; n < 20; ++n) {
      const Seen& s = seen[static_cast<std::size_t>(n)];
      ASSERT_TRUE(s.resumed) << n;
      EXPECT_EQ(s.value, n * n);
      EXPECT_EQ(s.thread, std::this_thread::get_id());
    }
    // Inline, the work is done when it is posted and every reply runs at the next frame.
    if (c.runner == std::string("inline")) {
      // Holds because the inline case comes first, when the fixture's engine has not run a frame
      // yet.
      EXPECT_EQ(seen[0].frame, 1u);
    }
    EXPECT_EQ(engine.activeScene()->RoutineCount(), 0u);
  }
}

// The -1 marks the start: {-1} means started and still waiting, {-1, 7} means the await gave 7.
Routine AwaitGiven(Pending<int> pending, std::vector<int>& got) {
  got.push_back(-1);
  got.push_back(co_await pending);
}

TEST_F(TasksTest, AResultThatIsThereDoesNotSuspendAndAnEndedRoutineIgnoresItsReply) {
  InlineTaskRunner tasks;
  Use(tasks);
  std::vector<int> got;
  Pending<int> ready;
  ready.Fulfil(7);
  ready.Fulfil(8);  // only the first value counts
  host().GetComponent<Host>()->StartRoutine(AwaitGiven(ready, got));
  // No frame has run since StartRoutine, so the routine went straight through its await.
  EXPECT_EQ(got, (std::vector<int>{-1, 7}));

  // The object goes while its routine waits; the result comes after and finds nobody.
  got.clear();
  Pending<int> later;
  host().GetComponent<Host>()->StartRoutine(AwaitGiven(later, got));
  engine.activeScene()->Destroy(host());
  engine.RunFrame(0.01f);  // the object and its routine go at the end of this frame
  later.Fulfil(9);
  // Gives a wrongly kept routine a frame to resume in; it would add 9 to got.
  engine.RunFrame(0.01f);
  EXPECT_EQ(got, std::vector<int>{-1});
  EXPECT_EQ(engine.activeScene()->RoutineCount(), 0u);
}

Routine Ask(http::HttpClient& client, http::Response& answer, bool& done) {
  http::Request request;
  request.method = "POST";
  request.url = "https://images.example/upload";
  request.headers = {{"Authorization", "Client-ID test"}};
  request.body = "image=abc";
  // The answer is stored before done is set, so a true done means answer can be read.
  answer = co_await http::Fetch(client, request);
  done = true;
}

TEST_F(TasksTest, ARoutineAwaitsAWebAnswerOrItsTransportError) {
  InlineTaskRunner tasks;
  Use(tasks);
  http::FakeHttpClient fake(tasks);
  http::Response scripted;
  scripted.status = 200;
  scripted.body = "<data><link>https://images.example/x.png</link></data>";
  fake.answers.push_back(scripted);
  http::NullHttpClient none(tasks);
  // Row order matters: the first row uses up the only scripted answer, so the second, on the same
  // client, gets a transport error with status 0.
  struct Case {
    const char* client;
    http::HttpClient* http;
    bool ok;
    int status;
  } cases[] = {{"fake, with an answer", &fake, true, 200},
               {"fake, with none left", &fake, false, 0},
               {"null", &none, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    http::Response answer;
    bool done = false;
    host().GetComponent<Host>()->StartRoutine(Ask(*c.http, answer, done));
    // Even with the inline runner the answer waits for the next frame.
    EXPECT_FALSE(done);
    engine.RunFrame(0.01f);
    ASSERT_TRUE(done);
    EXPECT_EQ(answer.ok(), c.ok);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.answered(), c.ok) << answer.error;
    if (!c.ok) {
      EXPECT_NE(answer.error.find("https://images.example/upload"), std::string::npos) << answer.error;
    }
  }
  EXPECT_EQ(fake.answers.size(), 0u);
  // The fake records a request even when it has no answer left; the third request went to the null
  // client.
  ASSERT_EQ(fake.requests.size(), 2u);
  EXPECT_EQ(fake.requests[0].method, "POST");
  EXPECT_EQ(fake.requests[0].headers, (http::Headers{{"Authorization", "Client-ID test"}}));
  EXPECT_EQ(fake.requests[0].body, "image=abc");
}

}  // namespace
}  // namespace zoki

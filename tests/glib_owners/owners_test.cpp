// What the GLib owners promise beyond releasing once: a source is dropped quietly however it
// ended (on its own, from inside its own callback, or replaced), and never runs once dropped; a
// signal connection keeps its instance until it ends, also after a handler was disconnected
// elsewhere; a GObject reference taken over or added ends with its owner.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "glib_owners/owners.h"

namespace vellumo::glib {
namespace {

// GLib's warnings and criticals, counted: removing a source by an id that is gone is one, and so
// is disconnecting a handler that is gone.
int complaints = 0;

GLogWriterOutput count_complaints(GLogLevelFlags level, const GLogField* fields, gsize n,
                                  gpointer) {
  if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0)
    ++complaints;
  return g_log_writer_default(level, fields, n, nullptr);
}

class Quiet : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::once_flag once;
    std::call_once(once, [] { g_log_set_writer_func(count_complaints, nullptr, nullptr); });
    complaints = 0;
  }
  void TearDown() override { EXPECT_EQ(complaints, 0) << "GLib complained"; }
};

// One source's life as its callback and its destroy notify see it.
struct Probe {
  int runs = 0;
  int released = 0;
  int released_seen_inside = -1;  // `released` when the callback had just dropped its owner
  gboolean again = G_SOURCE_REMOVE;
  Source* drop_from_inside = nullptr;
};

gboolean run_probe(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  ++probe->runs;
  if (probe->drop_from_inside != nullptr) {
    probe->drop_from_inside->reset();
    probe->released_seen_inside = probe->released;
  }
  return probe->again;
}

void release_probe(gpointer data) {
  ++static_cast<Probe*>(data)->released;
}

// The two ways a source comes to its owner: by id on the default context (the shell's timers and
// watches), or adopted on a context of its own (the demo service's thread).
enum class Made { ByIdOnTheDefaultContext, AdoptedOnAContextOfItsOwn };

class SourceTest : public Quiet, public ::testing::WithParamInterface<Made> {
 protected:
  void SetUp() override {
    Quiet::SetUp();
    if (GetParam() == Made::AdoptedOnAContextOfItsOwn)
      context_.reset(g_main_context_new());
  }

  Source make(Probe& probe) {
    if (GetParam() == Made::ByIdOnTheDefaultContext)
      return Source(g_idle_add_full(G_PRIORITY_DEFAULT, run_probe, &probe, release_probe));
    Source s = Source::adopt(g_idle_source_new());
    g_source_set_callback(s.get(), run_probe, &probe, release_probe);
    g_source_attach(s.get(), context_.get());
    return s;
  }

  // Runs what is ready, a bounded number of times.
  void run_context() {
    for (int i = 0; i < 10; ++i)
      g_main_context_iteration(context_.get(), FALSE);
  }

  MainContextPtr context_;  // none: the default context
};

TEST_P(SourceTest, DroppedBeforeItRunsItNeverRunsAndItsDataIsReleased) {
  Probe probe;
  Source s = make(probe);
  s.reset();
  EXPECT_EQ(probe.released, 1);
  run_context();
  EXPECT_EQ(probe.runs, 0);
  EXPECT_EQ(probe.released, 1);
}

TEST_P(SourceTest, OneThatEndedOnItsOwnIsDroppedQuietly) {
  Probe probe;
  Source s = make(probe);
  run_context();
  ASSERT_EQ(probe.runs, 1);
  EXPECT_EQ(probe.released, 1);
  s.reset();
  EXPECT_EQ(probe.released, 1);
}

// As the shell's timers and held decisions do: the callback ends the record that owns its source.
TEST_P(SourceTest, DroppedFromInsideItsCallbackItKeepsItsDataUntilTheCallbackReturns) {
  Probe probe;
  Source s = make(probe);
  probe.drop_from_inside = &s;
  probe.again = G_SOURCE_CONTINUE;  // asks for more, but is gone
  run_context();
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(probe.released_seen_inside, 0);
  EXPECT_EQ(probe.released, 1);
}

TEST_P(SourceTest, AssigningAnotherDropsTheOneItHeld) {
  Probe replaced;
  Probe kept;
  Source s = make(replaced);
  s = make(kept);
  EXPECT_EQ(replaced.released, 1);
  run_context();
  EXPECT_EQ(replaced.runs, 0);
  EXPECT_EQ(kept.runs, 1);
}

INSTANTIATE_TEST_SUITE_P(Made, SourceTest,
                         ::testing::Values(Made::ByIdOnTheDefaultContext,
                                           Made::AdoptedOnAContextOfItsOwn),
                         [](const ::testing::TestParamInfo<Made>& info) -> std::string {
                           return info.param == Made::ByIdOnTheDefaultContext
                                      ? "ByIdOnTheDefaultContext"
                                      : "AdoptedOnAContextOfItsOwn";
                         });

// An object that is finalized only when the last reference goes, watched through a weak pointer.
struct Watched {
  Watched() : object(g_object_new(G_TYPE_OBJECT, nullptr)) {
    g_object_add_weak_pointer(G_OBJECT(object), &object);
  }
  ~Watched() {
    if (object != nullptr)
      g_object_remove_weak_pointer(G_OBJECT(object), &object);
  }
  bool alive() const { return object != nullptr; }
  gpointer object;
};

using GObjectPtrTest = Quiet;

TEST_F(GObjectPtrTest, ATakenOverReferenceAndAnAddedOneEachEndWithTheirOwner) {
  Watched w;
  {
    // g_object_new's reference is the caller's, so adopting it adds none.
    auto adopted = GObjectPtr<GObject>::adopt(G_OBJECT(w.object));
    {
      auto added = GObjectPtr<GObject>::ref(adopted.get());
      GObjectPtr<GObject> copy = added;
    }
    EXPECT_TRUE(w.alive());
  }
  EXPECT_FALSE(w.alive());
}

TEST_F(GObjectPtrTest, AssigningAnotherReleasesTheOneItHeld) {
  Watched first;
  Watched second;
  auto held = GObjectPtr<GObject>::adopt(G_OBJECT(first.object));
  held = GObjectPtr<GObject>::adopt(G_OBJECT(second.object));
  EXPECT_FALSE(first.alive());
  EXPECT_TRUE(second.alive());
}

void count_notify(GObject*, GParamSpec*, gpointer count) {
  ++*static_cast<int*>(count);
}

class SignalConnectionTest : public Quiet {
 protected:
  void emit() { g_signal_emit_by_name(w.object, "notify", pspec); }
  void TearDown() override {
    g_param_spec_unref(pspec);
    Quiet::TearDown();
  }

  GParamSpec* pspec =
      g_param_spec_ref_sink(g_param_spec_int("n", nullptr, nullptr, 0, 1, 0, G_PARAM_READWRITE));
  Watched w;
  int count = 0;
};

TEST_F(SignalConnectionTest, ItKeepsItsInstanceAndEndsWithItsLastHandle) {
  SignalConnection connected(w.object, "notify", G_CALLBACK(count_notify), &count);
  g_object_unref(w.object);  // the connection's reference is the only one left
  ASSERT_TRUE(w.alive());
  emit();
  SignalConnection moved = std::move(connected);
  emit();
  EXPECT_EQ(count, 2);
  g_object_ref(w.object);
  moved = SignalConnection();
  emit();
  EXPECT_EQ(count, 2);
  g_object_unref(w.object);
  EXPECT_FALSE(w.alive());
}

TEST_F(SignalConnectionTest, AHandlerDisconnectedElsewhereIsLeftAlone) {
  {
    SignalConnection connected(w.object, "notify", G_CALLBACK(count_notify), &count);
    EXPECT_EQ(g_signal_handlers_disconnect_by_func(w.object, (gpointer)count_notify, &count), 1u);
  }
  emit();
  EXPECT_EQ(count, 0);
  g_object_unref(w.object);
}

}  // namespace
}  // namespace vellumo::glib

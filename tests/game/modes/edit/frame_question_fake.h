#pragma once
// The frame's question window for the edit controller tests: the questions
// opened are counted, the answer callback a controller leaves with the
// window is kept, and Answer gives an answer through it as the window does.

#include <cstdint>

#include <gtest/gtest.h>

#include "game/ui/ui_services.h"

namespace edit_tests {

struct FrameQuestions {
  int32_t asked = 0;
  int32_t answer = 0;
  void* answerObject = nullptr;
  void (*answerFunction)(void*) = nullptr;

  // Routes the question members of `ui` to this record; one record at a
  // time, until Uninstall.
  void Install(UiServices* ui);
  void Uninstall();
  void Answer(int32_t given) {
    ASSERT_NE(answerFunction, nullptr);
    answer = given;
    answerFunction(answerObject);
  }
};

inline FrameQuestions* g_frameQuestions = nullptr;

inline void FrameQuestions::Install(UiServices* ui) {
  g_frameQuestions = this;
  ui->openFrameQuestion = [](const char*, int32_t, int32_t) {
    ++g_frameQuestions->asked;
    return true;
  };
  ui->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
    g_frameQuestions->answerObject = object;
    g_frameQuestions->answerFunction = function;
  };
  ui->frameMessageAnswer = []() { return g_frameQuestions->answer; };
}

inline void FrameQuestions::Uninstall() {
  if (g_frameQuestions == this) g_frameQuestions = nullptr;
}

}  // namespace edit_tests

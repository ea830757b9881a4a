#pragma once
// What sets one template or action editor apart on the common frame: its dialog, caption
// and help topic, the ids of its own controls and the wording of its shared messages.
#include <string>

enum class CTarnEditorVariant { kTemplate, kAction };

struct CTarnEditorKind {
  CTarnEditorVariant variant = CTarnEditorVariant::kTemplate;
  int dialogId = 0;
  std::string caption;
  std::string helpTopic;
  // Template: the "Template Name:" label, its edit one above. Action: the "Object Mask:"
  // label; its edit, the "Event:" label and edit and the "Sequence#:" label and edit follow.
  int firstId = 0;
  int tabId = 0;
  int generalFirst = 0;  // the first control of the kind's General page
  int delayFirst = 0;    // "Delay this action for"; the page's seventeen ids follow in order
  int helpId = 0;
  // The shared messages end with "." or "!" (the mail, named-pipe and external kinds).
  bool finalPoints = false;
};

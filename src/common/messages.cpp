#include "common/messages.h"

namespace common {

bool Alert(const QString &prompt)
{
    return prompter().ask({PromptKind::Information, prompt, QString()}) == Answer::Ok;
}

bool Confirm(const QString &prompt)
{
    return prompter().ask({PromptKind::Question, prompt, QString()}) == Answer::Ok;
}

} // namespace common

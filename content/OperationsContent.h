// The default widget classes of the operations panels (announcements, carousel, social links),
// registered under their asset paths. RegisterOperationsContent() runs once at start-up on the
// main thread, from RegisterDefaultContent().
#pragma once

namespace content {

void RegisterOperationsContent();

}  // namespace content

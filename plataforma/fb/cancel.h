// Stopping the statement another thread runs on an attachment.
#pragma once

namespace fb {

class Database;

// Asks the engine to stop the statement running on Base, from any thread (the one
// call the engine takes while another thread uses the attachment); that statement
// then fails with isc_cancelled. With nothing running it has no effect.
void cancelOperation(Database &Base);

}  // namespace fb

// The real IMAP server and the test certificates the mail tests use, built
// here too so the app's own check can connect a mailbox.
#include "tests/OrvelConnectors/Mail/Fixtures/DovecotServer.cpp"
#include "tests/OrvelConnectors/Mail/Fixtures/TestCertificates.cpp"

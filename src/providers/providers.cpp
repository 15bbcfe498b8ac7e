// The vault's records and state live in this library; the app links it already so that the
// screens can depend on it as soon as it has content.

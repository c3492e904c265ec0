-- The demo's launcher: the first script the client runs.
print("demo launcher started")

-- Where the launch flow asks for the version list, the updates and the game servers.
-- scripts/run-demo.sh starts the development version server on a free loopback port and passes
-- its address in GC_VERSION_SERVER; GC_DEMO_QUIT_AFTER_LAUNCH=1 ends the demo a few seconds after
-- the title screen opens (headless runs).
return {
  versionServer = os.getenv("GC_VERSION_SERVER") or "http://127.0.0.1:8660",
  quitAfterLaunch = os.getenv("GC_DEMO_QUIT_AFTER_LAUNCH") == "1",
}

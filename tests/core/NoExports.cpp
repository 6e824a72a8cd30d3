// A module that loads but exports neither MainEntry nor PluginDataEntryFunction2.
extern "C" int SomethingElse() {
  return 0;
}

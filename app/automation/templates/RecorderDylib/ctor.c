// Starts the tap recorder as soon as the loader has inserted the library into the app.
extern void tsr_autostart(void);

__attribute__((constructor)) static void tsr_ctor(void)
{
    tsr_autostart();
}

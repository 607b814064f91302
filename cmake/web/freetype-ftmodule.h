/* The FreeType modules of the web build: what reads and draws a TrueType font (the TrueType
   driver and its sfnt tables, glyph names, the auto-hinter for fonts without hints, the
   anti-aliased and the monochrome renderers). The other drivers are compiled but never
   registered, so the linker leaves them out of the program. */
FT_USE_MODULE(FT_Module_Class, autofit_module_class)
FT_USE_MODULE(FT_Driver_ClassRec, tt_driver_class)
FT_USE_MODULE(FT_Module_Class, psnames_module_class)
FT_USE_MODULE(FT_Module_Class, sfnt_module_class)
FT_USE_MODULE(FT_Renderer_Class, ft_smooth_renderer_class)
FT_USE_MODULE(FT_Renderer_Class, ft_raster1_renderer_class)

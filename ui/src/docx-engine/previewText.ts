export const STALE_PREVIEW_NOTE = "预览的是上次保存的版本，本页未保存的修改没有包含";

--------------------------------------------------------------------------------
-- zri_cdc_level: a level (or a quasi-static bit) brought into another clock
-- domain through two registers.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.zri_pkg.all;

entity zri_cdc_level is
   generic (
      g_INIT : std_logic := '0'
   );
   port (
      dst_clk : in  std_logic;
      src     : in  std_logic;
      dst     : out std_logic
   );
end entity zri_cdc_level;

architecture rtl of zri_cdc_level is
   signal meta   : std_logic := g_INIT;
   signal stable : std_logic := g_INIT;
   attribute async_reg of meta   : signal is "true";
   attribute async_reg of stable : signal is "true";
begin

   p_sync : process (dst_clk)
   begin
      if rising_edge(dst_clk) then
         meta   <= src;
         stable <= meta;
      end if;
   end process;

   dst <= stable;

end architecture rtl;

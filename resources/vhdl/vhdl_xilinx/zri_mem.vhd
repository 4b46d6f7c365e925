--------------------------------------------------------------------------------
-- zri_mem: simple dual-port memory with independent clocks, inferred as
-- block RAM: one write port, one read port with a registered output (one
-- clock of latency).
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity zri_mem is
   generic (
      g_ADDR_BITS : natural := 10;
      g_DATA_BITS : natural := 32
   );
   port (
      wr_clk  : in  std_logic;
      wr_en   : in  std_logic;
      wr_addr : in  unsigned(g_ADDR_BITS - 1 downto 0);
      wr_data : in  std_logic_vector(g_DATA_BITS - 1 downto 0);
      rd_clk  : in  std_logic;
      rd_addr : in  unsigned(g_ADDR_BITS - 1 downto 0);
      rd_data : out std_logic_vector(g_DATA_BITS - 1 downto 0)
   );
end entity zri_mem;

architecture rtl of zri_mem is
   type t_memory is array (0 to 2**g_ADDR_BITS - 1) of std_logic_vector(g_DATA_BITS - 1 downto 0);
   signal memory : t_memory;
   attribute ram_style : string;
   attribute ram_style of memory : signal is "block";
begin

   p_write : process (wr_clk)
   begin
      if rising_edge(wr_clk) then
         if wr_en = '1' then
            memory(to_integer(wr_addr)) <= wr_data;
         end if;
      end if;
   end process;

   p_read : process (rd_clk)
   begin
      if rising_edge(rd_clk) then
         rd_data <= memory(to_integer(rd_addr));
      end if;
   end process;

end architecture rtl;
